import QtQuick
import QtQuick.Controls.Basic
import Sanvira

// One entry of the side navigation: icon and label, radius 12; the selected entry on white at 16 %.
TabButton {
    id: tile
    // The control type gives the role (a tab for assistive technology); the style's own paddings are not ours.
    padding: 0
    verticalPadding: 0
    horizontalPadding: 0
    spacing: 0

    property string iconName
    property bool selected: false

    implicitHeight: 46
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    checkable: false
    Accessible.name: text
    Accessible.selected: selected
    Accessible.selectable: true
    Accessible.onPressAction: if (enabled) clicked()

    HoverHandler { cursorShape: Qt.PointingHandCursor }

    background: Rectangle {
        radius: Theme.radiusM
        color: tile.selected ? Theme.inverseSoft
             : tile.down ? Theme.inverseWash
             : tile.hovered ? Theme.inverseFaint : "transparent"
        border.width: tile.visualFocus ? 2 : 0
        border.color: Theme.accent
    }
    contentItem: Row {
        leftPadding: Theme.spacingMPlus
        rightPadding: Theme.spacingM
        spacing: Theme.spacingMPlus
        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: tile.iconName
            size: 20
            color: tile.selected ? Theme.textOnPrimary : Theme.textOnPrimaryMuted
        }
        AppText {
            anchors.verticalCenter: parent.verticalCenter
            width: tile.width - 14 - 20 - 14 - 12
            text: tile.text
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSizeBody
            font.weight: tile.selected ? Font.DemiBold : Font.Medium
            color: tile.selected ? Theme.textOnPrimary : Theme.textOnPrimarySecondary
        }
    }
}

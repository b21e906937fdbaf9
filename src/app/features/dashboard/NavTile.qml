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
        radius: 12
        color: tile.selected ? Theme.tint(Theme.textOnPrimary, 0.16)
             : tile.down ? Theme.tint(Theme.textOnPrimary, 0.12)
             : tile.hovered ? Theme.tint(Theme.textOnPrimary, 0.07) : "transparent"
        border.width: tile.visualFocus ? 2 : 0
        border.color: Theme.accent
    }
    contentItem: Row {
        leftPadding: 14
        rightPadding: 12
        spacing: 14
        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: tile.iconName
            size: 20
            color: tile.selected ? Theme.textOnPrimary : Theme.tint(Theme.textOnPrimary, 0.65)
        }
        AppText {
            anchors.verticalCenter: parent.verticalCenter
            width: tile.width - 14 - 20 - 14 - 12
            text: tile.text
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pixelSize: 14
            font.weight: tile.selected ? Font.DemiBold : Font.Medium
            color: tile.selected ? Theme.textOnPrimary : Theme.tint(Theme.textOnPrimary, 0.8)
        }
    }
}

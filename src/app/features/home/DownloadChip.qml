import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sanvira

// A link chip of the devices card: icon and label; pressing it runs its action.
AbstractButton {
    id: chip

    property string iconName

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: 36
    horizontalPadding: Theme.spacingM
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Link
    Accessible.name: text

    background: Rectangle {
        radius: Theme.chipRadius
        color: chip.down ? Theme.primaryStrong : chip.hovered ? Theme.primarySoft : Theme.primaryWash
        border.width: chip.visualFocus ? 2 : 0
        border.color: Theme.accent
    }
    contentItem: RowLayout {
        spacing: Theme.spacingS
        AppIcon {
            name: chip.iconName
            size: 18
            color: Theme.primary
        }
        AppText {
            text: chip.text
            font: Theme.chipLabel
            color: Theme.primary
        }
    }
}

import QtQuick
import QtQuick.Controls.Basic
import Sanvira

// A round icon button. Its tooltip is also its accessible name.
AbstractButton {
    id: control

    property string iconName
    property color iconColor: Theme.textSecondary
    property int iconSize: 22
    property string tooltip
    property color hoverColor: Theme.hoverOverlay

    implicitWidth: 40
    implicitHeight: 40
    opacity: enabled ? 1 : 0.35
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: tooltip
    Accessible.onPressAction: if (enabled) clicked()

    AppToolTip {
        visible: control.tooltip.length > 0 && control.hovered
        text: control.tooltip
    }

    contentItem: Item {
        AppIcon {
            anchors.centerIn: parent
            name: control.iconName
            color: control.iconColor
            size: control.iconSize
        }
    }
    background: Rectangle {
        radius: width / 2
        color: control.down ? Qt.darker(control.hoverColor, 1.6) : control.hovered ? control.hoverColor : "transparent"
        border.width: control.visualFocus ? 2 : 0
        border.color: Theme.accent
    }
}

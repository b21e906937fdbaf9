import QtQuick
import QtQuick.Controls.Basic
import Sanvira

// The floating action button: accent teal, white icon, radius 16, raised. Its tooltip is its
// accessible name. It stands edgeMargin from the screen's bottom-right corner, over the list; a
// list under it leaves listClearance below its last row, so the last row (and its menu) can be
// scrolled clear of the button.
AbstractButton {
    id: control

    property string iconName
    property string tooltip
    readonly property real edgeMargin: Theme.spacingXxl
    readonly property real listClearance: height + edgeMargin + 16

    implicitWidth: 56
    implicitHeight: 56
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: tooltip

    AppToolTip {
        visible: control.tooltip.length > 0 && control.hovered
        text: control.tooltip
    }

    background: Item {
        SoftShadow {
            radius: Theme.fabRadius
            blur: 12
            offsetY: 4
            strength: 0.22
        }
        Rectangle {
            anchors.fill: parent
            radius: Theme.fabRadius
            color: control.down ? Qt.darker(Theme.accent, 1.15) : control.hovered ? Qt.lighter(Theme.accent, 1.08) : Theme.accent
            border.width: control.visualFocus ? 2 : 0
            border.color: Theme.primary
        }
    }
    contentItem: Item {
        AppIcon {
            anchors.centerIn: parent
            name: control.iconName
            color: Theme.textOnPrimary
            size: 24
        }
    }
}

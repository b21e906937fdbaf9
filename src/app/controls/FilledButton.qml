import QtQuick
import QtQuick.Controls.Basic
import Sanvira

// The filled brand button. While `busy` it shows a small white ring instead of its label.
Button {
    id: control

    property bool busy: false
    property color fill: Theme.primary

    leftPadding: Theme.spacingXl
    rightPadding: Theme.spacingXl
    topPadding: Theme.spacingMPlus
    bottomPadding: Theme.spacingMPlus
    font: Theme.labelLarge
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: if (enabled) clicked()

    contentItem: AppText {
        text: control.text
        font: control.font
        // Kept in place while busy so the button keeps its size; the ring shows instead.
        color: control.busy ? "transparent" : control.enabled ? Theme.textOnPrimary : Theme.disabledText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        Ring {
            anchors.centerIn: parent
            size: 20
            visible: control.busy
        }
    }
    background: Rectangle {
        implicitHeight: 48
        radius: Theme.buttonRadius
        color: {
            if (control.busy)
                return Theme.disabledTint(control.fill)
            if (!control.enabled)
                return Theme.hairline
            if (control.down)
                return Qt.darker(control.fill, 1.2)
            if (control.hovered)
                return Qt.lighter(control.fill, 1.12)
            return control.fill
        }
        border.width: control.visualFocus ? 2 : 0
        border.color: Theme.accent
    }
}

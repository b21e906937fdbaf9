import QtQuick
import QtQuick.Controls.Basic
import Sanvira

// A flat text button in brand teal (links, dialog actions).
Button {
    id: control

    property color textColor: Theme.primary
    property bool strong: false

    leftPadding: 12
    rightPadding: 12
    topPadding: 8
    bottomPadding: 8
    font.family: Theme.fontFamily
    font.pixelSize: 14
    font.weight: strong ? Font.DemiBold : Font.Medium
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: if (enabled) clicked()

    contentItem: AppText {
        text: control.text
        font: control.font
        color: control.enabled ? control.textColor : Theme.disabledText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        implicitHeight: 36
        radius: 10
        color: control.down ? Theme.tint(Theme.primary, 0.12) : control.hovered ? Theme.tint(Theme.primary, 0.06) : "transparent"
        border.width: control.visualFocus ? 2 : 0
        border.color: Theme.accent
    }
}

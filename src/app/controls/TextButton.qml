import QtQuick
import QtQuick.Controls.Basic
import Sanvira

// A flat text button in brand teal (links, dialog actions).
Button {
    id: control

    property color textColor: Theme.primary
    property bool strong: false

    leftPadding: Theme.spacingM
    rightPadding: Theme.spacingM
    topPadding: Theme.spacingS
    bottomPadding: Theme.spacingS
    font.family: Theme.fontFamily
    font.pixelSize: Theme.fontSizeBody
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
        radius: Theme.radiusSPlus
        color: control.down ? Theme.primarySoft : control.hovered ? Theme.primaryFaint : "transparent"
        border.width: control.visualFocus ? 2 : 0
        border.color: Theme.accent
    }
}

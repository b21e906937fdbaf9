import QtQuick
import QtQuick.Controls.Basic
import Sanvira

// The outlined brand button: teal text on a hairline border.
Button {
    id: control

    leftPadding: Theme.spacingLPlus
    rightPadding: Theme.spacingLPlus
    topPadding: Theme.spacingM
    bottomPadding: Theme.spacingM
    font: Theme.labelLarge
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: if (enabled) clicked()

    contentItem: AppText {
        text: control.text
        font: control.font
        color: control.enabled ? Theme.primary : Theme.disabledText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        implicitHeight: 48
        radius: Theme.buttonRadius
        color: control.down ? Theme.primarySoft : control.hovered ? Theme.primaryFaint : "transparent"
        border.width: control.visualFocus ? 2 : 1
        border.color: control.visualFocus ? Theme.accent : Theme.hairline
    }
}

import QtQuick
import QtQuick.Controls.Basic
import Sanvira

// The outlined day button of the booking forms: a calendar icon and the day chosen, or the
// invitation to choose one.
Button {
    id: control

    leftPadding: Theme.spacingL
    rightPadding: Theme.spacingLPlus
    topPadding: Theme.spacingM
    bottomPadding: Theme.spacingM
    font: Theme.labelLarge
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: if (enabled) clicked()

    TextMetrics {
        id: metrics
        font: control.font
        text: control.text
    }

    contentItem: Item {
        implicitWidth: 30 + Math.ceil(metrics.advanceWidth)
        implicitHeight: Math.max(20, Math.ceil(metrics.height))
        AppIcon {
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            name: "calendar"
            size: 20
            color: control.enabled ? Theme.primary : Theme.disabledText
        }
        AppText {
            anchors.left: parent.left
            anchors.leftMargin: 30
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            font: control.font
            color: control.enabled ? Theme.primary : Theme.disabledText
            elide: Text.ElideRight
            Accessible.ignored: true
        }
    }
    background: Rectangle {
        implicitHeight: 48
        radius: Theme.buttonRadius
        color: control.down ? Theme.primarySoft : control.hovered ? Theme.primaryFaint : "transparent"
        border.width: control.visualFocus ? 2 : 1
        border.color: control.visualFocus ? Theme.accent : Theme.hairline
    }
}

import QtQuick
import QtQuick.Controls.Basic
import Sanvira

// The theme's switch: a teal track when on, grey when off, a white knob. The owner decides what
// `checked` shows; a press emits toggled() and the owner moves it (or not).
Switch {
    id: control

    hoverEnabled: true
    padding: 0
    // Only the track: no label beside it (the row around it shows the text).
    implicitWidth: 48
    implicitHeight: 28
    Accessible.role: Accessible.CheckBox
    Accessible.name: text
    Accessible.checkable: true
    Accessible.checked: checked

    indicator: Rectangle {
        implicitWidth: 48
        implicitHeight: 28
        x: control.leftPadding
        y: (control.height - height) / 2
        radius: height / 2
        color: control.checked ? Theme.accent : Theme.hairline
        border.width: control.visualFocus ? 2 : 0
        border.color: Theme.primary
        Behavior on color { ColorAnimation { duration: 120 } }

        Rectangle {
            x: control.checked ? parent.width - width - 3 : 3
            anchors.verticalCenter: parent.verticalCenter
            width: 22
            height: 22
            radius: height / 2
            color: Theme.surface
            Behavior on x { NumberAnimation { duration: 120 } }
        }
    }
    contentItem: Item {}
}

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sanvira

// The clock's content: the time chosen and a wheel each for hours and minutes.
ColumnLayout {
    id: body

    property TimePickerState picker: null

    component Wheel: Tumbler {
        property string label
        implicitWidth: 72
        implicitHeight: 200
        visibleItemCount: 5
        wrap: true
        Accessible.role: Accessible.SpinBox
        Accessible.name: label
        delegate: Component {
            Text {
                required property int index
                required property int modelData
                text: (modelData < 10 ? "0" : "") + modelData
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.family: Theme.fontFamily
                readonly property bool current: index === Tumbler.tumbler.currentIndex
                font.pixelSize: current ? 26 : 18
                font.weight: current ? Font.DemiBold : Font.Normal
                color: current ? Theme.primary : Theme.textSecondary
                opacity: 1.0 - Math.abs(Tumbler.displacement) / (Tumbler.tumbler.visibleItemCount / 2)
            }
        }
    }

    spacing: 8
    Text {
        Layout.alignment: Qt.AlignHCenter
        text: body.picker ? body.picker.timeText : ""
        font: Theme.headlineLarge
        color: Theme.primary
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Item {
        Layout.alignment: Qt.AlignHCenter
        implicitWidth: wheels.implicitWidth + 24
        implicitHeight: wheels.implicitHeight
        // The band of the chosen hour and minute.
        Rectangle {
            anchors.centerIn: parent
            width: parent.width
            height: 44
            radius: 12
            color: Qt.rgba(0.05, 0.36, 0.36, 0.07)
        }
        RowLayout {
            id: wheels
            anchors.centerIn: parent
            spacing: 12
            Wheel {
                label: body.picker ? body.picker.hourText : ""
                model: 24
                currentIndex: body.picker ? body.picker.hour : 0
                onCurrentIndexChanged: if (body.picker) body.picker.hour = currentIndex
            }
            Text {
                text: ":"
                font: Theme.headlineMedium
                color: Theme.text
            }
            Wheel {
                label: body.picker ? body.picker.minuteText : ""
                model: 60
                currentIndex: body.picker ? body.picker.minute : 0
                onCurrentIndexChanged: if (body.picker) body.picker.minute = currentIndex
            }
        }
    }
}

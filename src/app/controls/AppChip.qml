import QtQuick
import Sanvira

// A small label on a tinted background: radius 8, no border, label 12 semi-bold.
Rectangle {
    id: chip

    property string text
    property color textColor: Theme.primary
    property color fill: Theme.primarySoft

    implicitWidth: label.implicitWidth + 20
    implicitHeight: label.implicitHeight + 8
    radius: Theme.chipRadius
    color: fill
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    AppText {
        id: label
        anchors.centerIn: parent
        text: chip.text
        font: Theme.chipLabel
        color: chip.textColor
        Accessible.ignored: true
    }
}

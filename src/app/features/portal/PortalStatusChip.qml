import QtQuick
import Sanvira

// An appointment's status on the portal: the code itself in white at 11, on green
// ("confirmada"), red ("cancelada") or orange (every other code, by its tone).
Rectangle {
    id: chip

    property string label
    property string tone

    implicitWidth: text.implicitWidth + 16
    implicitHeight: text.implicitHeight + 6
    radius: height / 2
    color: Theme.statusColor(tone)
    Accessible.role: Accessible.StaticText
    Accessible.name: label

    AppText {
        id: text
        anchors.centerIn: parent
        text: chip.label
        font.family: Theme.fontFamily
        font.pixelSize: 11
        font.weight: Font.DemiBold
        color: Theme.textOnPrimary
        Accessible.ignored: true
    }
}

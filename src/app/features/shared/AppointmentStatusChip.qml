import QtQuick
import Sanvira

// An appointment's status in its colour (the theme's for its code): the label at 11 semi-bold on
// the colour at 12 %, outlined by the colour at 35 %, radius 6. Display only.
Rectangle {
    id: chip

    property string code

    readonly property string label: AppointmentStatusStyle.label(code)
    readonly property string statusCode: AppointmentStatusStyle.codeOf(code)

    implicitWidth: text.implicitWidth + 16
    implicitHeight: text.implicitHeight + 4
    radius: Theme.radiusXs
    color: Theme.statusFill(statusCode)
    border.width: 1
    border.color: Theme.statusBorder(statusCode)
    Accessible.role: Accessible.StaticText
    Accessible.name: label

    AppText {
        id: text
        anchors.centerIn: parent
        text: chip.label
        color: Theme.statusColor(chip.statusCode)
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontSizeCaption
        font.weight: Font.DemiBold
        Accessible.ignored: true
    }
}

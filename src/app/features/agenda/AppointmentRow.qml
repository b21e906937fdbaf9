import QtQuick
import QtQuick.Layouts
import Sanvira

// One appointment of the day: a teal bar, the time in bold, the patient, the reason and the status
// chip, and the WhatsApp button when the appointment has a phone. A click elsewhere opens the
// appointment's actions.
ListRow {
    id: row

    property string timeText
    property string patientText
    property string reasonText
    property string statusCode
    property bool showReminder: false
    property string reminderText
    // "No verificado" and its tone code for an online booking to check; empty without one.
    property string unverifiedText
    property string unverifiedTone
    signal reminder()

    readonly property string statusLabel: AppointmentStatusStyle.label(statusCode)

    raised: true
    implicitHeight: Math.max(76, implicitContentHeight + 28)
    Accessible.name: timeText + ", " + patientText + (reasonText.length > 0 ? ", " + reasonText : "") + ", " + statusLabel
                     + (unverifiedText.length > 0 ? ", " + unverifiedText : "")

    contentItem: RowLayout {
        spacing: Theme.spacingMPlus

        Rectangle {
            Layout.leftMargin: Theme.spacingMPlus
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: 4
            implicitHeight: 40
            radius: width / 2
            color: Theme.accent
        }
        AppText {
            Layout.alignment: Qt.AlignVCenter
            Layout.preferredWidth: 52
            text: row.timeText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSizeTitle
            font.weight: Font.Bold
            color: Theme.primary
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.topMargin: Theme.spacingM
            Layout.bottomMargin: Theme.spacingM
            spacing: Theme.spacingXs
            AppText {
                Layout.fillWidth: true
                text: row.patientText
                font: Theme.titleMedium
                color: Theme.text
                elide: Text.ElideRight
            }
            AppText {
                Layout.fillWidth: true
                visible: text.length > 0
                text: row.reasonText
                font: Theme.bodyMedium
                color: Theme.textSecondary
                elide: Text.ElideRight
            }
            AppointmentStatusChip {
                Layout.topMargin: Theme.spacingXxs
                code: row.statusCode
            }
            AppChip {
                objectName: "unverifiedMark"
                visible: row.unverifiedText.length > 0
                text: row.unverifiedText
                textColor: Theme.statusColor(row.unverifiedTone)
                fill: Theme.statusFill(row.unverifiedTone)
            }
        }
        IconButton {
            objectName: "reminderButton"
            Layout.rightMargin: Theme.spacingSPlus
            Layout.alignment: Qt.AlignVCenter
            visible: row.showReminder
            iconName: "chat"
            iconColor: Theme.whatsapp
            tooltip: row.reminderText
            onClicked: row.reminder()
        }
        Item {
            visible: !row.showReminder
            implicitWidth: 4
        }
    }
}

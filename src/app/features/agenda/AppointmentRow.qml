import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sanvira

// One appointment of the day: a teal bar, the time in bold, the patient, the reason and the status
// chip, and the WhatsApp button when the appointment has a phone. A click elsewhere opens the
// appointment's actions.
ItemDelegate {
    id: row
    // The control type gives the role (a list row for assistive technology); the style's own paddings are not ours.
    padding: 0
    verticalPadding: 0
    horizontalPadding: 0
    spacing: 0

    property string timeText
    property string patientText
    property string reasonText
    property string statusCode
    property bool showReminder: false
    property string reminderText
    signal reminder()

    readonly property string statusLabel: AppointmentStatusStyle.label(statusCode)

    implicitHeight: Math.max(76, implicitContentHeight + 28)
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    // Assistive technology activates a row as a click.
    Accessible.onPressAction: clicked()
    Accessible.name: timeText + ", " + patientText + (reasonText.length > 0 ? ", " + reasonText : "") + ", " + statusLabel

    background: Item {
        SoftShadow {
            strength: 0.05
            blur: 16
            offsetY: 4
        }
        Rectangle {
            anchors.fill: parent
            radius: 14
            color: row.down ? "#F5F8FA" : row.hovered ? "#FAFCFD" : Theme.surface
            border.width: row.visualFocus ? 2 : 1
            border.color: row.visualFocus ? Theme.accent : Theme.hairline
        }
    }

    contentItem: RowLayout {
        spacing: 14

        Rectangle {
            Layout.leftMargin: 14
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: 4
            implicitHeight: 40
            radius: 2
            color: Theme.accent
        }
        Text {
            Layout.alignment: Qt.AlignVCenter
            Layout.preferredWidth: 52
            text: row.timeText
            font.family: Theme.fontFamily
            font.pixelSize: 16
            font.weight: Font.Bold
            color: Theme.primary
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.topMargin: 12
            Layout.bottomMargin: 12
            spacing: 4
            Text {
                Layout.fillWidth: true
                text: row.patientText
                font: Theme.titleMedium
                color: Theme.text
                elide: Text.ElideRight
            }
            Text {
                Layout.fillWidth: true
                visible: text.length > 0
                text: row.reasonText
                font: Theme.bodyMedium
                color: Theme.textSecondary
                elide: Text.ElideRight
            }
            AppointmentStatusChip {
                Layout.topMargin: 2
                code: row.statusCode
            }
        }
        IconButton {
            objectName: "reminderButton"
            Layout.rightMargin: 10
            Layout.alignment: Qt.AlignVCenter
            visible: row.showReminder
            iconName: "chat"
            iconColor: "#1DA851"
            tooltip: row.reminderText
            onClicked: row.reminder()
        }
        Item {
            visible: !row.showReminder
            implicitWidth: 4
        }
    }
}

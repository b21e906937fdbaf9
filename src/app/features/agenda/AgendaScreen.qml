pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sanvira

// The workspace section "Agenda": header with "Nueva cita", the pending-reminders card, the week
// strip and the selected day's appointments in time order.
Item {
    id: screen

    readonly property int margin: Theme.pageMargin(width)

    AgendaScreenState {
        id: agenda
    }

    // The white button of the reminders card: a spinner takes the label's place while it works.
    component ReminderButton: Button {
        id: reminderButton
        property bool busy: false
        enabled: !busy
        leftPadding: Theme.spacingLPlus
        rightPadding: Theme.spacingLPlus
        topPadding: Theme.spacingSPlus
        bottomPadding: Theme.spacingSPlus
        hoverEnabled: true
        Accessible.role: Accessible.Button
        Accessible.name: text
        contentItem: BusyLabel {
            text: reminderButton.text
            busy: reminderButton.busy
        }
        background: Rectangle {
            radius: Theme.buttonRadius
            color: reminderButton.down ? Theme.gradientButtonPressed : reminderButton.hovered ? Theme.gradientButtonHovered : Theme.surface
            border.width: reminderButton.visualFocus ? 2 : 0
            border.color: Theme.primaryDark
        }
    }

    // The label or, while busy, the spinner, in a box that keeps the label's width.
    component BusyLabel: Item {
        id: busyLabel
        property string text
        property bool busy: false
        implicitWidth: Math.max(label.implicitWidth, 20)
        implicitHeight: 20
        AppText {
            id: label
            anchors.centerIn: parent
            visible: !busyLabel.busy
            text: busyLabel.text
            font: Theme.labelLarge
            color: Theme.primary
        }
        Ring {
            anchors.centerIn: parent
            size: 18
            color: Theme.primary
            visible: busyLabel.busy
        }
    }

    LoadingIndicator {
        anchors.fill: parent
        visible: agenda.loading
    }

    // Title, reminders, week and the day's note stay in place; the day's appointments scroll
    // below them.
    ColumnLayout {
        anchors.fill: parent
        visible: !agenda.loading
        spacing: 0

        ModernPageHeader {
            Layout.fillWidth: true
            // Its own side padding is 24: line it up with the cards below.
            Layout.leftMargin: screen.margin - 24
            Layout.rightMargin: screen.margin - 24
            title: "Agenda"
            subtitle: "Calendario semanal y recordatorios WhatsApp"
            action: FilledButton {
                objectName: "newAppointmentButton"
                text: "Nueva cita"
                leftPadding: Theme.spacingL
                contentItem: RowLayout {
                    spacing: Theme.spacingS
                    AppIcon {
                        name: "add"
                        size: 18
                        color: Theme.textOnPrimary
                    }
                    AppText {
                        text: "Nueva cita"
                        font: Theme.labelLarge
                        color: Theme.textOnPrimary
                    }
                }
                onClicked: agenda.openNew()
            }
        }

        GradientCard {
            objectName: "pendingRemindersCard"
            Layout.fillWidth: true
            Layout.leftMargin: screen.margin
            Layout.rightMargin: screen.margin
            Layout.topMargin: Theme.spacingM
            visible: agenda.hasPendingReminders
            Accessible.name: agenda.pendingTitle

            contentItem: RowLayout {
                spacing: Theme.spacingMPlus
                Rectangle {
                    Layout.alignment: Qt.AlignVCenter
                    implicitWidth: 44
                    implicitHeight: 44
                    radius: Theme.radiusM
                    color: Theme.inverseSoft
                    AppIcon {
                        anchors.centerIn: parent
                        name: "chat"
                        size: 24
                        color: Theme.textOnPrimary
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: Theme.spacingXxs
                    AppText {
                        Layout.fillWidth: true
                        text: agenda.pendingTitle
                        wrapMode: Text.Wrap
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSizeTitle
                        font.weight: Font.Bold
                        color: Theme.textOnPrimary
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    AppText {
                        Layout.fillWidth: true
                        text: "Envíe WhatsApp a pacientes con cita próxima"
                        wrapMode: Text.Wrap
                        font: Theme.bodyMedium
                        color: Theme.textOnPrimaryBody
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
                ReminderButton {
                    objectName: "sendAllReminders"
                    Layout.alignment: Qt.AlignVCenter
                    text: "Enviar"
                    busy: agenda.sendingReminders
                    onClicked: agenda.sendAllReminders()
                }
            }
        }

        WeekCalendarView {
            objectName: "weekStrip"
            Layout.fillWidth: true
            Layout.leftMargin: screen.margin
            Layout.rightMargin: screen.margin
            Layout.topMargin: Theme.spacingL
            Layout.bottomMargin: Theme.spacingL
            title: agenda.weekTitle
            days: agenda.days
            todayText: "Hoy"
            previousText: "Semana anterior"
            nextText: "Semana siguiente"
            onDayChosen: (index) => agenda.selectDay(index)
            onPreviousWeek: agenda.previousWeek()
            onNextWeek: agenda.nextWeek()
            onToday: agenda.goToday()
        }

        ModernCard {
            objectName: "emptyDayCard"
            Layout.fillWidth: true
            Layout.leftMargin: screen.margin
            Layout.rightMargin: screen.margin
            Layout.bottomMargin: Theme.spacingL
            visible: list.count === 0
            Accessible.name: "Sin citas este día"

            contentItem: RowLayout {
                spacing: Theme.spacingMPlus
                AppIcon {
                    name: "calendar_check"
                    size: 28
                    color: Theme.accent
                }
                AppText {
                    Layout.fillWidth: true
                    text: "Sin citas este día"
                    font: Theme.titleLarge
                    color: Theme.text
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ListView {
                id: list
                objectName: "agendaList"
                anchors.fill: parent
                model: agenda.dayModel
                spacing: Theme.spacingSPlus
                bottomMargin: Theme.spacingXxxl
                clip: true
                Accessible.role: Accessible.List
                Accessible.name: agenda.selectedDayText
                ScrollBar.vertical: AppScrollBar {}

                delegate: AppointmentRow {
                    required property int index
                    required property string time
                    required property string patientName
                    required property string reason
                    required property string status
                    required property bool offersReminder
                    required property string mark
                    required property string markTone
                    x: screen.margin
                    width: list.width - 2 * screen.margin
                    timeText: time
                    patientText: patientName
                    reasonText: reason
                    statusCode: status
                    showReminder: offersReminder
                    unverifiedText: mark
                    unverifiedTone: markTone
                    reminderText: agenda.reminderText
                    onClicked: agenda.showActions(index)
                    onReminder: agenda.sendWhatsApp(index)
                }
            }

            PullToRefresh {
                flickable: list
                onRefresh: agenda.refresh()
            }
        }
    }
}

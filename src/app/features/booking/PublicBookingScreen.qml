import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sanvira

// A clinic's public booking page: a title bar without a way back, then the clinic's header, its
// hours and the three steps (day, time, details), or the success view, or the error view.
Rectangle {
    id: screen

    // The clinic's slug, from the address.
    property string slug

    readonly property int margin: Theme.pageMargin(width)
    readonly property real side: Math.max(margin, (width - 600) / 2)

    color: Theme.page

    PublicBookingScreenState {
        id: booking
        slug: screen.slug
    }

    PageTitleBar {
        id: bar
        objectName: "bookingTitleBar"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        title: booking.title
        titleName: "bookingTitle"
        margin: screen.margin
    }

    Item {
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        LoadingIndicator {
            anchors.fill: parent
            visible: booking.body === "loading"
        }

        // Error view: a calendar that cannot be booked, the text and "Reintentar".
        ErrorView {
            objectName: "bookingError"
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 480)
            visible: booking.body === "error"
            iconName: "event_busy"
            text: booking.errorText
            textName: "bookingErrorText"
            retryName: "bookingRetry"
            onRetry: booking.retry()
        }

        // Success view: final for this page.
        ColumnLayout {
            objectName: "bookingSuccess"
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 480)
            visible: booking.body === "success"
            spacing: Theme.spacingM
            AppIcon {
                Layout.alignment: Qt.AlignHCenter
                name: "check_circle"
                size: 64
                color: Theme.bookedCheck
            }
            AppText {
                Layout.fillWidth: true
                text: booking.successTitle
                font: Theme.headlineMedium
                color: Theme.text
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            AppText {
                objectName: "bookingSuccessMessage"
                Layout.fillWidth: true
                text: booking.successMessage
                font: Theme.bodyLarge
                color: Theme.textSecondary
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            AppText {
                Layout.fillWidth: true
                visible: text.length > 0
                text: booking.successWhen
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSizeTitle
                font.weight: Font.DemiBold
                color: Theme.patientAccent
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        // The form: a scrollable column from the top.
        Flickable {
            id: form
            objectName: "bookingForm"
            anchors.fill: parent
            visible: booking.body === "form"
            contentWidth: width
            contentHeight: column.implicitHeight + 48
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Accessible.role: Accessible.Form
            Accessible.name: booking.title
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: column
                x: screen.side
                y: Theme.spacingXxl
                width: form.width - 2 * screen.side
                spacing: Theme.spacingMPlus

                RowLayout {
                    objectName: "bookingHeader"
                    Layout.fillWidth: true
                    spacing: Theme.spacingMPlus
                    AppLogo {
                        size: 48
                        radius: Theme.radiusM
                        logoUrl: booking.logoUrl
                        logoData: booking.logoData
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: Theme.spacingXxs
                        AppText {
                            objectName: "bookingClinicName"
                            Layout.fillWidth: true
                            text: booking.clinicName
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontSizeTitleLarge
                            font.weight: Font.Bold
                            color: Theme.patientBand
                            wrapMode: Text.Wrap
                            Accessible.role: Accessible.Heading
                            Accessible.name: text
                        }
                        AppText {
                            Layout.fillWidth: true
                            visible: text.length > 0
                            text: booking.tagline
                            font: Theme.bodySmall
                            color: Theme.textSecondary
                            wrapMode: Text.Wrap
                        }
                    }
                }
                AppText {
                    objectName: "bookingHours"
                    Layout.fillWidth: true
                    text: booking.hoursLine
                    font: Theme.bodySmall
                    color: Theme.textSecondary
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }

                StepTitle {
                    text: booking.stepTitles[0]
                }
                DayButton {
                    objectName: "bookingDayButton"
                    Layout.maximumWidth: column.width
                    text: booking.choice.dayButtonLabel
                    onClicked: booking.choice.pickDate()
                }

                StepTitle {
                    visible: booking.choice.showsTimes
                    text: booking.stepTitles[1]
                }
                LoadingIndicator {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 56
                    visible: booking.choice.showsTimes && booking.choice.loadingTimes
                }
                AppText {
                    objectName: "bookingNoTimes"
                    Layout.fillWidth: true
                    visible: booking.choice.showsNoTimes
                    text: booking.choice.noTimesText
                    font: Theme.bodyLarge
                    color: Theme.textSecondary
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                TimeChips {
                    objectName: "bookingTimes"
                    Layout.fillWidth: true
                    visible: booking.choice.showsTimes && !booking.choice.loadingTimes && booking.choice.times.length > 0
                    choice: booking.choice
                }

                StepTitle {
                    visible: booking.choice.showsDetails
                    text: booking.stepTitles[2]
                }
                AppTextField {
                    objectName: "bookingName"
                    Layout.fillWidth: true
                    visible: booking.choice.showsDetails
                    label: booking.fieldLabels[0]
                    text: booking.name
                    onEdited: booking.name = text
                }
                AppTextField {
                    objectName: "bookingPhone"
                    Layout.fillWidth: true
                    visible: booking.choice.showsDetails
                    label: booking.fieldLabels[1]
                    inputMethodHints: Qt.ImhDialableCharactersOnly
                    text: booking.phone
                    onEdited: booking.phone = text
                }
                AppTextField {
                    objectName: "bookingDni"
                    Layout.fillWidth: true
                    visible: booking.choice.showsDetails
                    label: booking.fieldLabels[2]
                    inputMethodHints: Qt.ImhDigitsOnly
                    text: booking.dni
                    onEdited: booking.dni = text
                }
                MultilineField {
                    objectName: "bookingReason"
                    Layout.fillWidth: true
                    visible: booking.choice.showsDetails
                    label: booking.fieldLabels[3]
                    lines: 2
                    text: booking.reason
                    onEdited: booking.reason = text
                }
                FilledButton {
                    objectName: "bookingSubmit"
                    Layout.fillWidth: true
                    visible: booking.choice.showsDetails
                    text: "Solicitar cita"
                    busy: booking.choice.sending
                    enabled: !busy
                    onClicked: booking.submit()
                }

                AppText {
                    Layout.fillWidth: true
                    Layout.topMargin: Theme.spacingM
                    text: booking.footerText
                    font: Theme.bodySmall
                    color: Theme.textSecondary
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
    }
}

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sanvira

// The portal's request form: the day, the offered times, then the reason and the send button.
// A scrollable column from the top.
Flickable {
    id: root

    property PortalBookingFormState form
    // The margin on each side of the column.
    property real side: 16

    contentWidth: width
    contentHeight: column.implicitHeight + 48
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    Accessible.role: Accessible.Form
    Accessible.name: "Solicitar nueva cita"
    ScrollBar.vertical: ScrollBar {}

    ColumnLayout {
        id: column
        x: root.side
        y: Theme.spacingXxl
        width: root.width - 2 * root.side
        spacing: Theme.spacingL

        AppText {
            Layout.fillWidth: true
            text: "Solicitar nueva cita"
            font: Theme.titleLarge
            color: Theme.text
            wrapMode: Text.Wrap
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        DayButton {
            objectName: "portalDayButton"
            Layout.maximumWidth: column.width
            text: root.form ? root.form.dayButtonLabel : ""
            onClicked: root.form.pickDate()
        }

        LoadingIndicator {
            objectName: "portalTimesLoading"
            Layout.fillWidth: true
            Layout.preferredHeight: 56
            visible: root.form !== null && root.form.showsTimes && root.form.loadingTimes
        }
        AppText {
            objectName: "portalNoTimes"
            Layout.fillWidth: true
            visible: root.form !== null && root.form.showsNoTimes
            text: root.form ? root.form.noTimesText : ""
            font: Theme.bodyLarge
            color: Theme.textSecondary
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        TimeChips {
            objectName: "portalTimes"
            Layout.fillWidth: true
            visible: root.form !== null && root.form.showsTimes && !root.form.loadingTimes && root.form.times.length > 0
            choice: root.form
        }

        AppTextField {
            objectName: "portalReason"
            Layout.fillWidth: true
            Layout.topMargin: Theme.spacingS
            visible: root.form !== null && root.form.showsDetails
            label: "Motivo"
            text: root.form ? root.form.reason : ""
            onEdited: root.form.reason = text
        }
        FilledButton {
            objectName: "portalSend"
            Layout.fillWidth: true
            visible: root.form !== null && root.form.showsDetails
            text: "Enviar solicitud"
            busy: root.form !== null && root.form.sending
            enabled: !busy
            onClicked: root.form.submit()
        }
    }
}

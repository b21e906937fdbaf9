import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sanvira

// "Nueva cita" / "Editar cita": patient, date, time, status and reason in a column 420 wide that
// scrolls when the window is short. It only collects the values: the agenda sends them.
FormDialog {
    id: dialog

    readonly property AppointmentFormState form: dialogState as AppointmentFormState

    title: form ? form.title : ""
    submitText: form ? form.submitText : ""
    cancelName: "appointmentFormCancel"
    submitName: "appointmentFormSubmit"
    onCancelRequested: form.cancel()
    onSubmitRequested: form.submit()
    // A click outside dismisses it: nothing is answered.
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    height: Math.min(implicitHeight, (parent ? parent.height : 800) - 32)

    // The dialog's only child, so the dialog takes its size. A child rather than the contentItem:
    // ids inside a contentItem would keep it from being created lazily.
    Flickable {
        anchors.fill: parent
        implicitWidth: Math.min(420, (dialog.parent ? dialog.parent.width : 480) - 80)
        implicitHeight: column.implicitHeight + 4
        contentHeight: column.implicitHeight + 4
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollIndicator.vertical: ScrollIndicator {}

        ColumnLayout {
            id: column
            y: 2
            width: parent.width
            spacing: Theme.spacingMPlus

            PatientSearchField {
                objectName: "appointmentPatientField"
                Layout.fillWidth: true
                focus: true
                label: "Paciente"
                leadingIcon: "person"
                options: dialog.form ? dialog.form.patientOptions : []
                currentIndex: dialog.form ? dialog.form.patientIndex : -1
                fallbackText: dialog.form ? dialog.form.patientText : ""
                errorText: dialog.form ? dialog.form.patientError : ""
                onActivated: (index) => dialog.form.choosePatient(index)
            }
            PickerField {
                objectName: "appointmentDateField"
                Layout.fillWidth: true
                label: "Fecha"
                value: dialog.form ? dialog.form.dateText : ""
                leadingIcon: "calendar"
                onClicked: dialog.form.pickDate()
            }
            PickerField {
                objectName: "appointmentTimeField"
                Layout.fillWidth: true
                label: "Hora"
                value: dialog.form ? dialog.form.timeText : ""
                leadingIcon: "schedule"
                onClicked: dialog.form.pickTime()
            }
            SelectField {
                objectName: "appointmentStatusField"
                Layout.fillWidth: true
                label: "Estado"
                leadingIcon: "check"
                options: dialog.form ? dialog.form.statusOptions : []
                currentIndex: dialog.form ? dialog.form.statusIndex : -1
                fallbackText: dialog.form ? dialog.form.statusText : ""
                onActivated: (index) => dialog.form.chooseStatus(index)
            }
            MultilineField {
                objectName: "appointmentReasonField"
                Layout.fillWidth: true
                label: "Motivo"
                lines: 2
                Component.onCompleted: text = dialog.form ? dialog.form.reason : ""
                onEdited: dialog.form.reason = text
            }
        }
    }
}

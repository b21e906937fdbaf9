import QtQuick
import QtQuick.Controls.Basic
import Sanvira

// "Nuevo paciente" / "Editar paciente": the patient fields 420 wide, "Cancelar" and the save
// button, which closes only when every check passes.
FormDialog {
    id: dialog

    readonly property PatientFormState form: dialogState as PatientFormState

    title: form ? form.title : ""
    submitText: form ? form.submitText : ""
    cancelName: "patientFormCancel"
    submitName: "patientFormSubmit"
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
        implicitHeight: formFields.implicitHeight + 4
        contentHeight: formFields.implicitHeight + 4
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollIndicator.vertical: ScrollIndicator {}

        PatientFormFields {
            id: formFields
            y: 2
            width: parent.width
            form: dialog.form
        }
    }
}

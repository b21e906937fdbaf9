import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sanvira

// "Registrar ingreso" / "Editar ingreso": amount, method, day, description and the patient who
// paid (optional) in a column 420 wide that scrolls when the window is short. It only collects the values: the cash register
// sends them.
FormDialog {
    id: dialog

    readonly property IncomeFormState form: dialogState as IncomeFormState

    title: form ? form.title : ""
    submitText: form ? form.submitText : ""
    cancelName: "incomeFormCancel"
    submitName: "incomeFormSubmit"
    onCancelRequested: form.cancel()
    onSubmitRequested: form.submit()
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    height: Math.min(implicitHeight, (parent ? parent.height : 800) - 32)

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

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                AppTextField {
                    objectName: "incomeAmountField"
                    Layout.fillWidth: true
                    focus: true
                    label: "Monto (S/.)"
                    leadingIcon: "payments"
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    Component.onCompleted: text = dialog.form ? dialog.form.amount : ""
                    onEdited: dialog.form.amount = text
                    onAccepted: dialog.form.submit()
                }
                FieldError {
                    objectName: "incomeAmountError"
                    Layout.fillWidth: true
                    text: dialog.form ? dialog.form.amountError : ""
                }
            }
            SelectField {
                objectName: "incomeMethodField"
                Layout.fillWidth: true
                label: "Método"
                leadingIcon: "wallet"
                options: dialog.form ? dialog.form.methodOptions : []
                currentIndex: dialog.form ? dialog.form.methodIndex : -1
                // A stored code outside the five shows as it is and is saved back.
                fallbackText: dialog.form ? dialog.form.method : ""
                onActivated: (index) => dialog.form.chooseMethod(index)
            }
            PickerField {
                objectName: "incomeDateField"
                Layout.fillWidth: true
                label: "Fecha"
                value: dialog.form ? dialog.form.dateText : ""
                leadingIcon: "calendar"
                onClicked: dialog.form.pickDate()
            }
            AppTextField {
                objectName: "incomeDescriptionField"
                Layout.fillWidth: true
                label: "Descripción"
                leadingIcon: "note_add"
                Component.onCompleted: text = dialog.form ? dialog.form.description : ""
                onEdited: dialog.form.description = text
            }
            PatientSearchField {
                objectName: "incomePatientField"
                Layout.fillWidth: true
                label: "Paciente"
                leadingIcon: "person"
                options: dialog.form ? dialog.form.patientOptions : []
                currentIndex: dialog.form ? dialog.form.patientIndex : -1
                onActivated: (index) => dialog.form.choosePatient(index)
            }
        }
    }
}

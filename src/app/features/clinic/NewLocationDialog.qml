import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sanvira

// "Nueva sede", 400 wide: name and address; "Cancelar" and "Crear". The screen creates it.
FormDialog {
    id: dialog

    readonly property NewLocationState form: dialogState as NewLocationState

    title: "Nueva sede"
    submitText: "Crear"
    cancelName: "locationCancel"
    submitName: "locationSubmit"
    onCancelRequested: form.cancel()
    onSubmitRequested: form.submit()
    width: Math.min(400, (parent ? parent.width : 400) - 32)
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    contentItem: ColumnLayout {
        spacing: Theme.spacingMPlus
        AppTextField {
            objectName: "locationName"
            Layout.fillWidth: true
            label: "Nombre"
            leadingIcon: "building"
            focus: true
            text: dialog.form ? dialog.form.name : ""
            onEdited: dialog.form.name = text
        }
        AppTextField {
            objectName: "locationAddress"
            Layout.fillWidth: true
            label: "Dirección"
            leadingIcon: "location_pin"
            text: dialog.form ? dialog.form.address : ""
            onEdited: dialog.form.address = text
        }
    }
}

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sanvira

// "Nueva sede", 400 wide: name and address; "Cancelar" and "Crear". The screen creates it.
AppDialog {
    id: dialog

    readonly property NewLocationState form: dialogState as NewLocationState

    title: form ? form.title : ""
    width: Math.min(400, (parent ? parent.width : 400) - 32)
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    contentItem: ColumnLayout {
        spacing: 14
        AppTextField {
            objectName: "locationNombre"
            Layout.fillWidth: true
            label: dialog.form ? dialog.form.nombreLabel : ""
            leadingIcon: "building"
            focus: true
            text: dialog.form ? dialog.form.nombre : ""
            onEdited: dialog.form.nombre = text
        }
        AppTextField {
            objectName: "locationDireccion"
            Layout.fillWidth: true
            label: dialog.form ? dialog.form.direccionLabel : ""
            leadingIcon: "location_pin"
            text: dialog.form ? dialog.form.direccion : ""
            onEdited: dialog.form.direccion = text
        }
    }

    footer: DialogActions {
        TextButton {
            objectName: "locationCancel"
            text: dialog.form ? dialog.form.cancelText : ""
            onClicked: dialog.form.cancel()
        }
        FilledButton {
            objectName: "locationSubmit"
            text: dialog.form ? dialog.form.submitText : ""
            onClicked: dialog.form.submit()
        }
    }
}

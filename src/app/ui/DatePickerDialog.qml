import QtQuick
import Sanvira

// The calendar: one month at a time in the Peruvian locale, days outside the allowed range or
// closed (a clinic's opening days) disabled.
AppDialog {
    id: dialog

    readonly property DatePickerState picker: dialogState as DatePickerState

    title: "Seleccionar fecha"
    contentWidth: Math.min(312, (parent ? parent.width : 360) - 48 - 32)

    contentItem: DatePickerBody {
        picker: dialog.picker
    }

    footer: DialogActions {
        TextButton {
            text: "Cancelar"
            onClicked: dialog.picker.cancel()
        }
        TextButton {
            text: "Aceptar"
            strong: true
            enabled: dialog.picker ? dialog.picker.canAccept : false
            onClicked: dialog.picker.accept()
        }
    }
}

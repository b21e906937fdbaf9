import QtQuick
import Sanvira

// Hours and minutes on the 24-hour clock, each on its own wheel.
AppDialog {
    id: dialog

    readonly property TimePickerState picker: dialogState as TimePickerState

    title: "Seleccionar hora"
    contentWidth: 260

    contentItem: TimePickerBody {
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
            onClicked: dialog.picker.accept()
        }
    }
}

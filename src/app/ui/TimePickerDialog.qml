import QtQuick
import Sanvira

// Hours and minutes on the 24-hour clock, each on its own wheel.
AppDialog {
    id: dialog

    readonly property TimePickerState picker: dialogState as TimePickerState

    title: picker ? picker.title : ""
    contentWidth: 260

    contentItem: TimePickerBody {
        picker: dialog.picker
    }

    footer: DialogActions {
        TextButton {
            text: dialog.picker ? dialog.picker.cancelText : ""
            onClicked: dialog.picker.cancel()
        }
        TextButton {
            text: dialog.picker ? dialog.picker.acceptText : ""
            strong: true
            onClicked: dialog.picker.accept()
        }
    }
}

import QtQuick
import Sanvira

// A dialog with the form's footer: "Cancelar" (a text button) and the submit button (filled) at
// the bottom right. The dialog asks its state through `cancelRequested` and `submitRequested`;
// while `submitting`, the submit button turns into a ring and neither can be pressed.
AppDialog {
    id: dialog

    property string cancelText: "Cancelar"
    property string submitText
    // The buttons' object names, for tests and assistive technology tools.
    property string cancelName
    property string submitName
    property bool submitting: false
    // The submit button's colour (Theme.destructive for a deletion).
    property color submitFill: Theme.primary

    signal cancelRequested()
    signal submitRequested()

    footer: DialogActions {
        TextButton {
            objectName: dialog.cancelName
            text: dialog.cancelText
            enabled: !dialog.submitting
            onClicked: dialog.cancelRequested()
        }
        FilledButton {
            objectName: dialog.submitName
            text: dialog.submitText
            fill: dialog.submitFill
            busy: dialog.submitting
            enabled: !busy
            onClicked: dialog.submitRequested()
        }
    }
}

import QtQuick
import QtQuick.Controls.Basic
import Sanvira

// The deletion confirmation: the message as plain text, "Cancelar" (false) and a red "Eliminar"
// (true). Esc or a click outside closes it without an answer, which the caller reads as false.
FormDialog {
    id: dialog

    property string message
    property string confirmText

    submitText: confirmText
    cancelName: "confirmCancel"
    submitName: "confirmDelete"
    submitFill: Theme.destructive
    onCancelRequested: dialog.answer(false)
    onSubmitRequested: dialog.answer(true)
    width: Math.min(440, (parent ? parent.width : 440) - 32)
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    contentItem: AppText {
        text: dialog.message
        wrapMode: Text.Wrap
        font: Theme.bodyLarge
        lineHeight: 1.35
        color: Theme.text
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}

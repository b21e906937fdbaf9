import QtQuick
import QtQuick.Layouts
import Sanvira

// Password recovery in two stages: the e-mail to send the code to, then the code and the new password.
FormDialog {
    id: dialog

    readonly property RecoveryDialogState recovery: dialogState as RecoveryDialogState

    title: recovery ? recovery.title : ""
    submitText: recovery ? recovery.submitText : ""
    cancelName: "recoveryCancel"
    submitName: "recoverySubmit"
    onCancelRequested: recovery.cancel()
    onSubmitRequested: recovery.submit()
    contentWidth: Math.min(380, (parent ? parent.width : 428) - 48 - 32)

    contentItem: ColumnLayout {
        spacing: Theme.spacingMPlus

        AppTextField {
            objectName: "recoveryEmailField"
            Layout.fillWidth: true
            visible: dialog.recovery !== null && !dialog.recovery.confirming
            label: "Correo"
            leadingIcon: "mail"
            inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
            text: dialog.recovery ? dialog.recovery.email : ""
            focus: visible
            onEdited: dialog.recovery.email = text
            onAccepted: dialog.recovery.submit()
        }
        AppTextField {
            objectName: "recoveryCodeField"
            Layout.fillWidth: true
            visible: dialog.recovery !== null && dialog.recovery.confirming
            label: "Código del correo"
            inputMethodHints: Qt.ImhDigitsOnly
            text: dialog.recovery ? dialog.recovery.code : ""
            focus: visible
            onEdited: dialog.recovery.code = text
        }
        AppTextField {
            objectName: "recoveryPasswordField"
            Layout.fillWidth: true
            visible: dialog.recovery !== null && dialog.recovery.confirming
            label: "Nueva contraseña"
            echoMode: TextInput.Password
            text: dialog.recovery ? dialog.recovery.newPassword : ""
            onEdited: dialog.recovery.newPassword = text
            onAccepted: dialog.recovery.submit()
        }
    }
}

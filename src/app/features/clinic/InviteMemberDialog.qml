import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sanvira

// "Invitar miembro", 400 wide: name, e-mail and role (starting at "Recepción"); "Cancelar" and
// "Invitar". The screen sends the invitation.
FormDialog {
    id: dialog

    readonly property InviteMemberState form: dialogState as InviteMemberState

    title: "Invitar miembro"
    submitText: "Invitar"
    cancelName: "inviteCancel"
    submitName: "inviteSubmit"
    onCancelRequested: form.cancel()
    onSubmitRequested: form.submit()
    width: Math.min(400, (parent ? parent.width : 400) - 32)
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    contentItem: ColumnLayout {
        spacing: Theme.spacingMPlus
        AppTextField {
            objectName: "inviteName"
            Layout.fillWidth: true
            label: "Nombre"
            leadingIcon: "person"
            focus: true
            text: dialog.form ? dialog.form.name : ""
            onEdited: dialog.form.name = text
        }
        AppTextField {
            objectName: "inviteEmail"
            Layout.fillWidth: true
            label: "Correo"
            leadingIcon: "mail"
            inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
            text: dialog.form ? dialog.form.email : ""
            onEdited: dialog.form.email = text
        }
        SelectField {
            objectName: "inviteRole"
            Layout.fillWidth: true
            label: "Rol"
            leadingIcon: "badge"
            options: dialog.form ? dialog.form.roleOptions : []
            currentIndex: dialog.form ? dialog.form.roleIndex : -1
            onActivated: (index) => dialog.form.chooseRole(options[index].value)
        }
    }
}

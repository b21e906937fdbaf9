import QtQuick
import QtQuick.Layouts
import Sanvira

// "/auth/register": e-mail and password, then the code that was e-mailed.
AuthPageLayout {
    id: screen

    RegisterScreenState {
        id: registration
    }

    AuthCard {
        width: parent.width

        ColumnLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 0

            AppLogo {
                Layout.alignment: Qt.AlignHCenter
                size: 56
                radius: Theme.radiusMPlus
            }
            AppText {
                Layout.fillWidth: true
                Layout.topMargin: Theme.spacingL
                text: "Crear cuenta nueva"
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSizeDisplaySmall
                font.weight: Font.Bold
                font.letterSpacing: -0.4
                color: Theme.ink
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            AppTextField {
                objectName: "emailField"
                Layout.fillWidth: true
                Layout.topMargin: Theme.spacingXxlPlus
                label: "Correo electrónico"
                leadingIcon: "mail"
                inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                enabled: !registration.codeSent
                text: registration.email
                focus: true
                onEdited: registration.email = text
                onAccepted: (registration.codeSent ? codeField : passwordField).input.forceActiveFocus()
            }
            AppTextField {
                id: passwordField
                objectName: "passwordField"
                Layout.fillWidth: true
                Layout.topMargin: Theme.spacingMPlus
                visible: !registration.codeSent
                label: "Contraseña (mín. 8, letra y número)"
                leadingIcon: "lock"
                echoMode: registration.passwordHidden ? TextInput.Password : TextInput.Normal
                text: registration.password
                onEdited: registration.password = text
                onAccepted: registration.submit()

                IconButton {
                    iconName: registration.passwordToggleIcon
                    Accessible.name: registration.passwordToggleText
                    onClicked: registration.togglePasswordHidden()
                }
            }
            AppTextField {
                id: codeField
                objectName: "codeField"
                Layout.fillWidth: true
                Layout.topMargin: Theme.spacingMPlus
                visible: registration.codeSent
                label: "Código de verificación"
                leadingIcon: "mail_read"
                inputMethodHints: Qt.ImhDigitsOnly
                text: registration.code
                onEdited: registration.code = text
                onAccepted: registration.submit()
            }
            AppText {
                objectName: "infoText"
                Layout.fillWidth: true
                Layout.topMargin: Theme.spacingMPlus
                visible: registration.infoText.length > 0
                text: registration.infoText
                color: Theme.success
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSizeNote
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            AppText {
                objectName: "errorText"
                Layout.fillWidth: true
                Layout.topMargin: Theme.spacingSPlus
                visible: registration.errorText.length > 0
                text: registration.errorText
                color: Theme.error
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSizeNote
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }
            FilledButton {
                objectName: "submitButton"
                Layout.fillWidth: true
                Layout.topMargin: Theme.spacingXl
                text: registration.submitText
                busy: registration.busy
                enabled: !registration.busy
                onClicked: registration.submit()
            }
            TextButton {
                objectName: "loginButton"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: Theme.spacingS
                text: "Ya tengo cuenta"
                onClicked: registration.goToLogin()
            }
        }
    }
}

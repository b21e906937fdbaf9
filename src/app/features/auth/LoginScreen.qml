import QtQuick
import QtQuick.Layouts
import Sanvira

// "/auth/login": sign-in, password recovery and the way to the registration.
AuthPageLayout {
    id: screen

    LoginScreenState {
        id: login
    }

    AuthCard {
        width: parent.width

        ColumnLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 0

            AppLogo {
                Layout.alignment: Qt.AlignHCenter
                size: 64
                radius: Theme.radiusMPlus
            }
            AppText {
                Layout.fillWidth: true
                Layout.topMargin: Theme.spacingL
                text: "Sanvira"
                horizontalAlignment: Text.AlignHCenter
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSizeDisplay
                font.weight: Font.Bold
                font.letterSpacing: -0.5
                color: Theme.ink
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            AppText {
                Layout.fillWidth: true
                Layout.topMargin: Theme.spacingXs
                text: "Gestión para consultorios en Perú"
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font: Theme.bodyMedium
                color: Theme.subtitleInk
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            AppTextField {
                id: emailField
                objectName: "emailField"
                Layout.fillWidth: true
                Layout.topMargin: Theme.spacingXxlPlus
                label: "Correo electrónico"
                leadingIcon: "mail"
                inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                text: login.email
                focus: true
                onEdited: login.email = text
                onAccepted: passwordField.input.forceActiveFocus()
            }
            AppTextField {
                id: passwordField
                objectName: "passwordField"
                Layout.fillWidth: true
                Layout.topMargin: Theme.spacingMPlus
                label: "Contraseña"
                leadingIcon: "lock"
                echoMode: login.passwordHidden ? TextInput.Password : TextInput.Normal
                text: login.password
                onEdited: login.password = text
                onAccepted: login.submit()

                IconButton {
                    iconName: login.passwordToggleIcon
                    tooltip: login.passwordToggleText
                    onClicked: login.togglePasswordHidden()
                }
            }
            TextButton {
                objectName: "forgotButton"
                Layout.alignment: Qt.AlignRight
                Layout.topMargin: Theme.spacingXs
                Layout.rightMargin: -Theme.spacingS
                text: "¿Olvidó su contraseña?"
                enabled: !login.busy
                onClicked: login.forgotPassword()
            }
            AppText {
                objectName: "errorText"
                Layout.fillWidth: true
                Layout.topMargin: Theme.spacingXs
                Layout.bottomMargin: Theme.spacingXs
                visible: login.errorText.length > 0
                text: login.errorText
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
                Layout.topMargin: Theme.spacingM
                text: "Iniciar sesión"
                busy: login.busy
                enabled: !login.busy
                onClicked: login.submit()
            }
            OutlinedButton {
                objectName: "registerButton"
                Layout.fillWidth: true
                Layout.topMargin: Theme.spacingM
                text: "Crear cuenta nueva"
                onClicked: login.goToRegister()
            }
        }
    }
}

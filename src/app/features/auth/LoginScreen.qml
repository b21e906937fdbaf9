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
                radius: 14
            }
            AppText {
                Layout.fillWidth: true
                Layout.topMargin: 16
                text: login.title
                horizontalAlignment: Text.AlignHCenter
                font.family: Theme.fontFamily
                font.pixelSize: 26
                font.weight: Font.Bold
                font.letterSpacing: -0.5
                color: Theme.ink
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            AppText {
                Layout.fillWidth: true
                Layout.topMargin: 4
                text: login.subtitle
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
                Layout.topMargin: 28
                label: login.emailLabel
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
                Layout.topMargin: 14
                label: login.passwordLabel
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
                Layout.topMargin: 4
                Layout.rightMargin: -8
                text: login.forgotText
                enabled: !login.busy
                onClicked: login.forgotPassword()
            }
            AppText {
                objectName: "errorText"
                Layout.fillWidth: true
                Layout.topMargin: 4
                Layout.bottomMargin: 4
                visible: login.errorText.length > 0
                text: login.errorText
                color: Theme.error
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: 13
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }
            FilledButton {
                objectName: "submitButton"
                Layout.fillWidth: true
                Layout.topMargin: 12
                text: login.submitText
                busy: login.busy
                enabled: !login.busy
                onClicked: login.submit()
            }
            OutlinedButton {
                objectName: "registerButton"
                Layout.fillWidth: true
                Layout.topMargin: 12
                text: login.registerText
                onClicked: login.goToRegister()
            }
        }
    }
}

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sanvira

// The brand bar of the narrow workspace: the clinic's logo, name and tagline (a tap opens the
// section menu) and the sign-out button.
Rectangle {
    id: bar

    required property DashboardShellState shell

    color: Theme.primary
    implicitHeight: 64

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: Theme.spacingM
        anchors.rightMargin: Theme.spacingS
        spacing: Theme.spacingXs

        AbstractButton {
            id: menuButton
            objectName: "menuButton"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: Theme.spacingXsPlus
            Layout.bottomMargin: Theme.spacingXsPlus
            hoverEnabled: true
            focusPolicy: Qt.StrongFocus
            text: bar.shell.displayName
            Accessible.role: Accessible.ButtonMenu
            Accessible.name: bar.shell.displayName
            Accessible.description: "Abrir el menú de secciones"
            Accessible.onPressAction: if (menuButton.enabled) menuButton.clicked()
            onClicked: bar.shell.openMobileMenu()

            background: Rectangle {
                radius: Theme.radiusSPlus
                color: menuButton.down ? Theme.inverseWash : menuButton.hovered ? Theme.inverseFaint : "transparent"
                border.width: menuButton.visualFocus ? 2 : 0
                border.color: Theme.accent
            }
            contentItem: RowLayout {
                spacing: Theme.spacingM
                AppLogo {
                    Layout.leftMargin: Theme.spacingXs
                    size: 36
                    radius: Theme.radiusS
                    logoUrl: bar.shell.logoUrl
                    logoData: bar.shell.logoData
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 1
                    AppText {
                        Layout.fillWidth: true
                        text: bar.shell.displayName
                        color: Theme.textOnPrimary
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSizeBodyLarge
                        font.weight: Font.Bold
                        elide: Text.ElideRight
                    }
                    AppText {
                        Layout.fillWidth: true
                        text: bar.shell.tagline
                        color: Theme.textOnPrimarySecondary
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSizeCaption
                        elide: Text.ElideRight
                    }
                }
                AppIcon {
                    name: "chevron_down"
                    size: 18
                    color: Theme.textOnPrimarySecondary
                }
            }
        }
        IconButton {
            objectName: "narrowSignOut"
            iconName: "logout"
            iconColor: Theme.textOnPrimary
            hoverColor: Theme.inverseWash
            tooltip: "Cerrar sesión"
            onClicked: bar.shell.signOut()
        }
    }
}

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
        anchors.leftMargin: 12
        anchors.rightMargin: 8
        spacing: 4

        AbstractButton {
            id: menuButton
            objectName: "menuButton"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: 6
            Layout.bottomMargin: 6
            hoverEnabled: true
            focusPolicy: Qt.StrongFocus
            text: bar.shell.displayName
            Accessible.role: Accessible.ButtonMenu
            Accessible.name: bar.shell.displayName
            Accessible.description: bar.shell.menuText
            Accessible.onPressAction: if (menuButton.enabled) menuButton.clicked()
            onClicked: bar.shell.openMobileMenu()

            background: Rectangle {
                radius: 10
                color: menuButton.down ? Theme.tint(Theme.textOnPrimary, 0.12) : menuButton.hovered ? Theme.tint(Theme.textOnPrimary, 0.06) : "transparent"
                border.width: menuButton.visualFocus ? 2 : 0
                border.color: Theme.accent
            }
            contentItem: RowLayout {
                spacing: 12
                AppLogo {
                    Layout.leftMargin: 4
                    size: 36
                    radius: 8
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
                        font.pixelSize: 15
                        font.weight: Font.Bold
                        elide: Text.ElideRight
                    }
                    AppText {
                        Layout.fillWidth: true
                        text: bar.shell.tagline
                        color: Theme.tint(Theme.textOnPrimary, 0.7)
                        font.family: Theme.fontFamily
                        font.pixelSize: 11
                        elide: Text.ElideRight
                    }
                }
                AppIcon {
                    name: "chevron_down"
                    size: 18
                    color: Theme.tint(Theme.textOnPrimary, 0.7)
                }
            }
        }
        IconButton {
            objectName: "narrowSignOut"
            iconName: "logout"
            iconColor: Theme.textOnPrimary
            hoverColor: Theme.tint(Theme.textOnPrimary, 0.12)
            tooltip: bar.shell.signOutText
            onClicked: bar.shell.signOut()
        }
    }
}

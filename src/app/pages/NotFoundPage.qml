import QtQuick
import QtQuick.Layouts
import Sanvira

// A location that matches no route.
Rectangle {
    id: page

    readonly property string location: AppProviders.router.location

    color: Theme.page

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(420, page.width - 48)
        spacing: Theme.spacingM

        AppLogo {
            Layout.alignment: Qt.AlignHCenter
            size: 56
            radius: Theme.radiusMPlus
        }
        AppText {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: "Página no encontrada"
            font: Theme.headlineMedium
            color: Theme.text
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        AppText {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WrapAnywhere
            text: "No existe la dirección " + page.location
            font: Theme.bodyMedium
            color: Theme.textSecondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        FilledButton {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: Theme.spacingS
            text: "Ir al inicio"
            onClicked: AppProviders.router.go("/")
        }
    }
}

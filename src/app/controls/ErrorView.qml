import QtQuick
import QtQuick.Layouts
import Sanvira

// What a screen shows instead of its content when it cannot be loaded: an icon, the reason (an
// alert for assistive technology) and, when offered, the button that tries again ("Reintentar"
// unless told otherwise).
ColumnLayout {
    id: view

    property string iconName: "cloud_off"
    property string text
    property string retryText: "Reintentar"
    property bool offersRetry: true
    // Object names of the reason and of the button, for tests.
    property string textName
    property string retryName

    signal retry()

    spacing: Theme.spacingL

    AppIcon {
        Layout.alignment: Qt.AlignHCenter
        name: view.iconName
        size: 48
        color: Theme.textSecondary
    }
    AppText {
        objectName: view.textName
        Layout.fillWidth: true
        text: view.text
        font: Theme.bodyLarge
        color: Theme.text
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
    }
    FilledButton {
        objectName: view.retryName
        Layout.alignment: Qt.AlignHCenter
        visible: view.offersRetry
        text: view.retryText
        onClicked: view.retry()
    }
}

import QtQuick
import Sanvira

// A public page (patient portal, booking page) whose screen is not part of the application yet.
Rectangle {
    id: page

    property string title

    color: Theme.page

    Text {
        anchors.centerIn: parent
        text: page.title
        font: Theme.headlineMedium
        color: Theme.primary
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
}

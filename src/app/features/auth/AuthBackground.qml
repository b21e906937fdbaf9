import QtQuick
import Sanvira

// The sign-in pages' background: the picture anchored at its right edge and vertically centred
// (brand teal when it is missing), under a white-to-teal veil.
Rectangle {
    id: background

    color: Theme.primary
    clip: true
    Accessible.ignored: true

    Image {
        anchors.fill: parent
        source: "qrc:/assets/images/login_background.png"
        fillMode: Image.PreserveAspectCrop
        horizontalAlignment: Image.AlignRight
        verticalAlignment: Image.AlignVCenter
        asynchronous: false
        cache: true
        smooth: true
    }
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: Theme.veilTop }
            GradientStop { position: 0.45; color: Theme.veilMiddle }
            GradientStop { position: 1.0; color: Theme.veilBottom }
        }
    }
    Rectangle {
        anchors.fill: parent
        color: Theme.shade
    }
}

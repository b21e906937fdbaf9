import QtQuick
import Sanvira

// The neutral page while the stored session is being restored: the product logo on the page colour.
Rectangle {
    color: Theme.page
    Accessible.role: Accessible.Pane
    Accessible.name: "Cargando Sanvira"

    AppLogo {
        anchors.centerIn: parent
        size: 72
        radius: Theme.radiusL
    }

    // Decodes the sign-in background on a worker thread while the session is read, so the login
    // that usually follows finds it ready in the image cache.
    Image {
        visible: false
        asynchronous: true
        cache: true
        source: "qrc:/assets/images/login_background.png"
    }
}

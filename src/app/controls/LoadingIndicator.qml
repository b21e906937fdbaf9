import QtQuick
import Sanvira

// The centred progress indicator of a screen that is loading.
Item {
    Accessible.role: Accessible.ProgressBar
    Accessible.name: "Cargando"

    Ring {
        anchors.centerIn: parent
        size: 36
        lineWidth: 3.5
        color: Theme.primary
    }
}

import QtQuick
import Sanvira

// Pull-to-refresh for a list: dragging its top down past the threshold and letting go emits
// refresh(). A ring at the top follows the pull. Place it over the list (it takes no input).
Item {
    id: pull

    property Flickable flickable
    property real threshold: 72
    signal refresh()

    readonly property real distance: flickable ? Math.max(0, -flickable.verticalOvershoot) : 0

    anchors.top: flickable ? flickable.top : undefined
    anchors.horizontalCenter: flickable ? flickable.horizontalCenter : undefined
    width: 40
    height: 40
    visible: distance > 8
    Accessible.ignored: true

    Rectangle {
        anchors.centerIn: parent
        anchors.verticalCenterOffset: Math.min(pull.distance, pull.threshold) / 2
        width: 36
        height: 36
        radius: height / 2
        color: Theme.surface
        border.width: 1
        border.color: Theme.hairline
        opacity: Math.min(1, pull.distance / pull.threshold)
        Ring {
            anchors.centerIn: parent
            size: 20
            color: Theme.accent
            rotation: pull.distance * 3
        }
    }

    Connections {
        target: pull.flickable
        function onDragEnded() {
            if (pull.distance >= pull.threshold)
                pull.refresh()
        }
    }
}

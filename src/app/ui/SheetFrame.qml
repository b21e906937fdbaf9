import QtQuick
import Sanvira

// The inside of a bottom sheet: the drag handle, which reports how far it is dragged, and the
// sheet's content below it.
Item {
    id: frame

    property string title
    property color handleColor: Theme.tint(Theme.text, 0.2)
    property real startFraction: 0
    default property alias content: body.data

    // dy: how far the handle moved down since the press, in window pixels.
    signal dragStarted()
    signal dragged(real dy, real startFraction)

    Item {
        id: grip
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: 28
        Accessible.role: Accessible.Grip
        Accessible.name: "Arrastrar para cambiar el tamaño"

        Rectangle {
            anchors.centerIn: parent
            width: 40
            height: 4
            radius: 2
            color: frame.handleColor
        }
        MouseArea {
            property real pressY: 0
            anchors.fill: parent
            cursorShape: Qt.SizeVerCursor
            onPressed: (mouse) => {
                pressY = mapToItem(null, mouse.x, mouse.y).y
                frame.dragStarted()
            }
            onPositionChanged: (mouse) => frame.dragged(mapToItem(null, mouse.x, mouse.y).y - pressY, frame.startFraction)
        }
    }
    Item {
        id: body
        anchors.top: grip.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }
}

import QtQuick
import QtQuick.Controls.Basic
import Sanvira

// The inside of a bottom sheet: the drag handle, which reports how far it is dragged, the title
// when shown, and the sheet's content below them. Content taller than the space left scrolls,
// the entry that takes the keyboard focus is scrolled into view, and Up/Down move between entries.
Item {
    id: frame

    property string title
    property bool titleShown: false
    property color titleColor: Theme.text
    property color handleColor: Theme.handle
    property real startFraction: 0
    // The content's natural height; 0 lets it fill the space under the header.
    property real naturalHeight: 0
    readonly property real headerHeight: grip.height + (heading.visible ? heading.height : 0)
    readonly property alias scroller: scroller
    default property alias content: body.data

    // dy: how far the handle moved down since the press, in window pixels.
    signal dragStarted()
    signal dragged(real dy, real startFraction)

    // Scrolls the content so that `item` (one of its descendants) lies wholly in view.
    function reveal(item: Item) {
        if (!item || scroller.contentHeight <= scroller.height)
            return
        let inside = item
        while (inside && inside !== body)
            inside = inside.parent
        if (!inside)
            return
        const top = item.mapToItem(body, 0, 0).y
        if (top < scroller.contentY)
            scroller.contentY = Math.max(0, top)
        else if (top + item.height > scroller.contentY + scroller.height)
            scroller.contentY = Math.min(scroller.contentHeight - scroller.height, top + item.height - scroller.height)
    }
    function step(event: KeyEvent, forward: bool) {
        const current = frame.Window.activeFocusItem
        const next = current ? current.nextItemInFocusChain(forward) : null
        if (next)
            next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
        event.accepted = true
    }

    Keys.onDownPressed: (event) => frame.step(event, true)
    Keys.onUpPressed: (event) => frame.step(event, false)

    Connections {
        target: frame.Window.window
        function onActiveFocusItemChanged() { frame.reveal(frame.Window.activeFocusItem) }
    }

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
            radius: height / 2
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
    AppText {
        id: heading
        objectName: "sheetTitle"
        anchors.top: grip.bottom
        x: Theme.spacingXxl
        width: parent.width - 48
        visible: frame.titleShown && frame.title.length > 0
        text: frame.title
        bottomPadding: Theme.spacingSPlus
        font: Theme.titleMedium
        color: frame.titleColor
        elide: Text.ElideRight
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    Flickable {
        id: scroller
        objectName: "sheetScroller"
        anchors.top: heading.visible ? heading.bottom : grip.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        contentWidth: width
        contentHeight: body.height
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentHeight > height
        ScrollBar.vertical: AppScrollBar {
            policy: scroller.contentHeight > scroller.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
            palette.mid: frame.handleColor
        }

        Item {
            id: body
            width: scroller.width
            height: Math.max(scroller.height, frame.naturalHeight)
        }
    }
}

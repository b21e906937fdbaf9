import QtQuick
import Sanvira

// Where the Ui shows things in a window: pages over the whole window, and the transient message
// bar. Dialogs and sheets are popups parented here. Registers itself with the Ui when created.
// Only the topmost open page is shown, and while one is open `pageShown` tells the window to hide
// what lies under it, so the focus chain, the keys and assistive technology reach the page alone
// (modal popups keep the focus to themselves). When the last page closes, the focus goes back to
// where it was.
Item {
    id: host

    property alias pageLayer: pages
    readonly property alias messageBar: bar
    property bool pageShown: false
    property Item focusBeforePages: null
    property Item topPage: null

    function restack() {
        // A list property is not iterable in this Qt: by index.
        const children = []
        for (let i = 0; i < pages.children.length; ++i)
            children.push(pages.children[i])
        let top = null
        for (const child of children) {
            if (child.pageWatched === false) {
                child.pageWatched = true
                child.finishedChanged.connect(host.restack)
            }
            if (child.finished === false)
                top = child
        }
        for (const child of children) {
            if (child.covered !== undefined)
                child.covered = child !== top
        }
        if (top && !pageShown)
            focusBeforePages = host.Window.activeFocusItem
        pageShown = top !== null
        if (top === topPage)
            return
        topPage = top
        if (top) {
            top.forceActiveFocus()
        } else if (focusBeforePages) {
            const previous = focusBeforePages
            focusBeforePages = null
            previous.forceActiveFocus()
        }
    }

    function showMessage(text: string, durationMs: int) {
        bar.show(text, durationMs)
    }

    function hideMessage() {
        bar.close()
    }

    Item {
        id: pages
        anchors.fill: parent
        onChildrenChanged: host.restack()
    }

    MessageBar {
        id: bar
        parent: host
    }

    Component.onCompleted: AppProviders.attachUiHost(host)
}

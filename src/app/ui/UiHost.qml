import QtQuick
import Sanvira

// Where the Ui shows things in a window: pages over the whole window, and the transient message
// bar. Dialogs and sheets are popups parented here. Registers itself with the Ui when created.
Item {
    id: host

    property alias pageLayer: pages
    readonly property alias messageBar: bar

    function showMessage(text: string, durationMs: int) {
        bar.show(text, durationMs)
    }

    function hideMessage() {
        bar.close()
    }

    Item {
        id: pages
        anchors.fill: parent
    }

    MessageBar {
        id: bar
        parent: host
    }

    Component.onCompleted: AppProviders.attachUiHost(host)
}

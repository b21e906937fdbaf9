import QtQuick
import Sanvira

// Base of the pages opened over the workspace (a patient's page, a record's page): fills the
// window above everything else; answer(value) closes it with its answer, Esc closes it. A page
// under a newer one is `covered` (hidden, so out of the focus chain) until that one closes.
FocusScope {
    id: page

    property QtObject dialogState: null
    property bool finished: false
    property bool covered: false
    property bool pageWatched: false // the host follows `finished`
    signal done(var answer)

    function open() {
        forceActiveFocus()
    }
    function answer(value: var) {
        if (finished)
            return
        finished = true
        done(value)
    }

    anchors.fill: parent
    visible: !finished && !covered
    Keys.onEscapePressed: answer(undefined)

    Rectangle {
        anchors.fill: parent
        color: Theme.page
    }
    // Taps do not reach the workspace below.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onWheel: (wheel) => { wheel.accepted = true }
    }
}

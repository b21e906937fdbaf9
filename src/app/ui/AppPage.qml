import QtQuick
import Sanvira

// Base of the pages opened over the workspace (a patient's page, a record's page): fills the
// window above everything else; answer(value) closes it with its answer, Esc closes it.
FocusScope {
    id: page

    property QtObject dialogState: null
    property bool finished: false
    signal done(var answer)

    function open() {
        forceActiveFocus()
    }
    function answer(value: var) {
        if (finished)
            return
        finished = true
        visible = false
        done(value)
    }

    anchors.fill: parent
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

import QtQuick
import QtQuick.Dialogs

// The file-open dialog of the platform. done(answer) gives the chosen file's address, or
// undefined when cancelled.
FileDialog {
    id: picker

    property bool finished: false
    signal done(var answer)

    function answer(value: var) {
        if (finished)
            return
        finished = true
        done(value)
    }

    fileMode: FileDialog.OpenFile
    onAccepted: answer(selectedFile)
    onRejected: answer(undefined)
}

import QtQuick
import QtQuick.Dialogs

// The platform's save dialog in `suggestedFolder`, proposing `suggestedFile` (folder and name).
// done(answer) gives the chosen address, or undefined when cancelled.
FileDialog {
    id: saver

    property url suggestedFile
    property url suggestedFolder
    property bool finished: false
    signal done(var answer)

    function answer(value: var) {
        if (finished)
            return
        finished = true
        done(value)
    }

    fileMode: FileDialog.SaveFile
    defaultSuffix: "pdf"
    selectedFile: suggestedFile
    currentFolder: suggestedFolder
    onAccepted: answer(selectedFile)
    onRejected: answer(undefined)
}

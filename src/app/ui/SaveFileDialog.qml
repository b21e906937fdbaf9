import QtQuick
import QtQuick.Dialogs

// The platform's save dialog, proposing `suggestedFile` (a file address: folder and name).
// done(answer) gives the chosen address, or undefined when cancelled.
FileDialog {
    id: saver

    property url suggestedFile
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
    currentFolder: suggestedFile.toString().length > 0 ? suggestedFile.toString().replace(/\/[^\/]*$/, "") : ""
    onAccepted: answer(selectedFile)
    onRejected: answer(undefined)
}

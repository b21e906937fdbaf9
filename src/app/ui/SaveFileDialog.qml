import QtQuick
import QtQuick.Dialogs

// The platform's save dialog in `suggestedFolder`, proposing `suggestedFile` (folder and name).
// done(answer) gives the chosen address, or undefined when cancelled. The Ui gives it the
// application's window as `parentWindow` and opens it.
FileDialog {
    id: saver

    property url suggestedFile
    property url suggestedFolder
    property bool finished: false
    signal done(var answer)

    // Answered from outside (the Ui closing everything), the dialog's window goes too.
    function answer(value: var) {
        if (finished)
            return
        finished = true
        if (visible)
            close()
        done(value)
    }

    title: "Guardar como"
    fileMode: FileDialog.SaveFile
    defaultSuffix: "pdf"
    selectedFile: suggestedFile
    currentFolder: suggestedFolder
    onAccepted: answer(selectedFile)
    onRejected: answer(undefined)
}

import QtQuick
import QtQuick.Dialogs

// The file-open dialog of the platform. done(answer) gives the chosen file's address, or
// undefined when cancelled. The Ui gives it the application's window as `parentWindow` and
// opens it.
FileDialog {
    id: picker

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

    fileMode: FileDialog.OpenFile
    onAccepted: answer(selectedFile)
    onRejected: answer(undefined)
}

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Sanvira

// Base of the application's dialogs: modal, centred, white with radius 20, Esc closes it. Call
// answer(value) to close with an answer; done(answer) is emitted once when it has closed
// (undefined when dismissed). A dialog driven by a state receives it as `dialogState`.
Dialog {
    id: dialog

    property QtObject dialogState: null
    property var answerValue: undefined
    property bool finished: false
    signal done(var answer)

    function answer(value: var) {
        answerValue = value
        close()
    }

    anchors.centerIn: parent
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: Theme.spacingXxl
    topPadding: Theme.spacingS
    font.family: Theme.fontFamily

    onClosed: {
        if (!finished) {
            finished = true
            done(answerValue)
        }
    }

    T.Overlay.modal: Rectangle { color: Theme.scrim }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 140 }
        NumberAnimation { property: "scale"; from: 0.96; to: 1; duration: 140; easing.type: Easing.OutCubic }
    }
    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 100 } }

    background: Item {
        SoftShadow {
            radius: Theme.dialogRadius
            strength: 0.18
        }
        Rectangle {
            anchors.fill: parent
            radius: Theme.dialogRadius
            color: Theme.surface
        }
    }
    header: AppText {
        text: dialog.title
        visible: text.length > 0
        leftPadding: Theme.spacingXxl
        rightPadding: Theme.spacingXxl
        topPadding: Theme.spacingXxl
        bottomPadding: Theme.spacingM
        font: Theme.headlineMedium
        color: Theme.text
        wrapMode: Text.Wrap
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
}

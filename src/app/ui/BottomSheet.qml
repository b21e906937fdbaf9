import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Sanvira

// A sheet that rises from the bottom of the window. The user drags its handle between
// minFraction and maxFraction of the window's height; it opens at initialFraction, or as tall as
// its content when the content gives its natural height (`naturalHeight`). Content taller than
// the sheet scrolls. Esc or a tap above it closes it. answer(value) closes it with an answer; done(answer) follows once closed.
// A dialog (unstyled) so that assistive technology announces it by its title.
T.Dialog {
    id: sheet

    property QtObject dialogState: null
    property real initialFraction: 0.55
    property real minFraction: 0.35
    property real maxFraction: 0.92
    // Until the user drags the handle: the initial fraction, or the content's height with the
    // header and a margin below.
    property real fraction: naturalHeight > 0 && windowHeight > 0
                            ? (frame.headerHeight + naturalHeight + 16) / windowHeight : initialFraction
    property real reveal: 1
    property color sheetColor: Theme.surface
    property color handleColor: Theme.handle
    property bool titleShown: false
    property color titleColor: Theme.text
    property real naturalHeight: 0
    property var answerValue: undefined
    property bool finished: false
    default property alias sheetContent: frame.content
    signal done(var answer)

    function answer(value: var) {
        answerValue = value
        close()
    }

    readonly property real windowHeight: parent ? parent.height : 0
    x: 0
    width: parent ? parent.width : 0
    height: Math.round(windowHeight * Math.min(Math.max(fraction, minFraction), maxFraction))
    y: windowHeight - height * reveal
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0

    onClosed: {
        if (!finished) {
            finished = true
            done(answerValue)
        }
    }

    T.Overlay.modal: Rectangle { color: Theme.sheetScrim }
    enter: Transition { NumberAnimation { property: "reveal"; from: 0; to: 1; duration: 220; easing.type: Easing.OutCubic } }
    exit: Transition { NumberAnimation { property: "reveal"; from: 1; to: 0; duration: 160; easing.type: Easing.InCubic } }

    background: Item {
        Rectangle {
            anchors.fill: parent
            radius: Theme.radiusXl
            color: sheet.sheetColor
        }
        // Square lower corners: only the top of the sheet is rounded.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 24
            color: sheet.sheetColor
        }
    }

    // Held in a property so that the ids inside it do not defeat the deferred content item.
    property Item frameItem: SheetFrame {
        id: frame
        title: sheet.title
        titleShown: sheet.titleShown
        titleColor: sheet.titleColor
        handleColor: sheet.handleColor
        naturalHeight: sheet.naturalHeight
        onDragged: (dy, startFraction) => {
            if (sheet.windowHeight > 0)
                sheet.fraction = Math.min(sheet.maxFraction, Math.max(sheet.minFraction, startFraction - dy / sheet.windowHeight))
        }
        onDragStarted: frame.startFraction = sheet.fraction
    }
    contentItem: frameItem
}

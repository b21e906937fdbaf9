import QtQuick
import QtQuick.Controls.Basic
import Sanvira

// The transient message at the bottom of the window: one at a time, the newest replaces the one
// shown; it goes after its duration (4 s unless told otherwise).
Popup {
    id: bar

    property string text
    property int durationMs: 4000

    function show(message: string, duration: int) {
        text = message
        durationMs = duration > 0 ? duration : 4000
        timer.restart()
        open()
    }

    x: Math.round((parent ? parent.width : 0) / 2 - width / 2)
    y: (parent ? parent.height : 0) - height - 24
    width: Math.min(560, (parent ? parent.width : 400) - 32)
    z: 1000
    modal: false
    focus: false
    closePolicy: Popup.NoAutoClose
    padding: 0
    topPadding: Theme.spacingMPlus
    bottomPadding: Theme.spacingMPlus
    leftPadding: Theme.spacingLPlus
    rightPadding: Theme.spacingLPlus

    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 150 } }
    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 150 } }

    Timer {
        id: timer
        interval: bar.durationMs
        onTriggered: bar.close()
    }

    background: Rectangle {
        radius: Theme.radiusSPlus
        color: Theme.messageBar
    }
    contentItem: AppText {
        text: bar.text
        color: Theme.textOnPrimary
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontSizeBody
        wrapMode: Text.Wrap
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
        // The popup's own item is announced around the message: it is named too.
        onParentChanged: if (parent) parent.Accessible.name = "Mensaje"
    }
}

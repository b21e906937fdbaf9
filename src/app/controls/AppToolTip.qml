import QtQuick
import QtQuick.Controls.Basic
import Sanvira

// The tooltip of every control: the theme's slate box with rounded corners and white text, after
// a short delay. Declare it inside the control it explains.
ToolTip {
    id: tip

    delay: 600
    padding: 0
    topPadding: 6
    bottomPadding: 6
    leftPadding: 10
    rightPadding: 10
    margins: 6

    contentItem: AppText {
        text: tip.text
        font: Theme.bodySmall
        color: Theme.toolTipText
        wrapMode: Text.Wrap
    }
    background: Rectangle {
        radius: 8
        color: Theme.toolTip
    }
}

import QtQuick
import QtQuick.Controls.Basic
import Sanvira

// The tooltip of every control: the theme's slate box with rounded corners and white text, after
// a short delay. Declare it inside the control it explains.
ToolTip {
    id: tip

    delay: 600
    padding: 0
    topPadding: Theme.spacingXsPlus
    bottomPadding: Theme.spacingXsPlus
    leftPadding: Theme.spacingSPlus
    rightPadding: Theme.spacingSPlus
    margins: Theme.spacingXsPlus

    contentItem: AppText {
        text: tip.text
        font: Theme.bodySmall
        color: Theme.toolTipText
        wrapMode: Text.Wrap
    }
    background: Rectangle {
        radius: Theme.radiusS
        color: Theme.toolTip
    }
}

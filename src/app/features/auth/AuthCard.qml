import QtQuick
import QtQuick.Controls.Basic
import Sanvira

// The raised card of the sign-in pages: white at 97 %, radius 20.
Pane {
    id: card

    padding: Theme.spacingXxlPlus
    topPadding: Theme.spacingXxxl
    bottomPadding: Theme.spacingXxl
    Accessible.role: Accessible.Grouping

    background: Item {
        SoftShadow {
            radius: Theme.radiusXl
            blur: 24
            offsetY: 10
            strength: 0.16
        }
        Rectangle {
            anchors.fill: parent
            radius: Theme.radiusXl
            color: Theme.surfaceFrosted
        }
    }
}

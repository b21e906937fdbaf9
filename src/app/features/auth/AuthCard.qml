import QtQuick
import QtQuick.Controls.Basic
import Sanvira

// The raised card of the sign-in pages: white at 97 %, radius 20.
Pane {
    id: card

    padding: 28
    topPadding: 32
    bottomPadding: 24
    Accessible.role: Accessible.Grouping

    background: Item {
        SoftShadow {
            radius: 20
            blur: 24
            offsetY: 10
            strength: 0.16
        }
        Rectangle {
            anchors.fill: parent
            radius: 20
            color: Theme.tint(Theme.surface, 0.97)
        }
    }
}

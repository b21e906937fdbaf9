import QtQuick
import QtQuick.Controls.Basic
import Sanvira

// A card filled with the brand gradient (#0D5C5C, #14B8A6, #2DD4BF), radius 16, padding 20,
// without border or shadow. The cards are far wider than tall, so the gradient runs along the
// width: from the top-left corner to the bottom-right one it looks the same, and a plain
// rectangle is clipped by the scrolling views that hold it (a Shape is not, offscreen).
Pane {
    id: card

    padding: 20
    Accessible.role: Accessible.Grouping

    background: Rectangle {
        radius: Theme.cardRadius
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: "#0D5C5C" }
            GradientStop { position: 0.55; color: "#14B8A6" }
            GradientStop { position: 1.0; color: "#2DD4BF" }
        }
    }
}

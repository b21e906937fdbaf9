import QtQuick
import QtQuick.Controls.Basic
import Sanvira

// A card filled with the brand gradient (primary, accent, accent light), radius 16, padding 20,
// without border or shadow. The cards are far wider than tall, so the gradient runs along the
// width: from the top-left corner to the bottom-right one it looks the same, and a plain
// rectangle is clipped by the scrolling views that hold it (a Shape is not, offscreen).
Pane {
    id: card

    padding: Theme.spacingXl
    Accessible.role: Accessible.Grouping

    background: Rectangle {
        radius: Theme.cardRadius
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: Theme.primary }
            GradientStop { position: 0.55; color: Theme.accent }
            GradientStop { position: 1.0; color: Theme.accentLight }
        }
    }
}

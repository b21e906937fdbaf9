import QtQuick
import QtQuick.Controls.Basic
import Sanvira

// A white card (radius 16, padding 20, hairline border, soft shadow), or a gradient card without
// border and shadow. With `tappable` the whole card answers taps, with feedback in its shape.
Pane {
    id: card

    property Gradient gradient: null
    property bool tappable: false
    signal tapped()

    padding: Theme.spacingXl
    Accessible.role: tappable ? Accessible.Button : Accessible.Grouping

    background: Item {
        SoftShadow {
            visible: card.gradient === null
        }
        Rectangle {
            anchors.fill: parent
            radius: Theme.cardRadius
            color: Theme.surface
            gradient: card.gradient
            border.width: card.gradient === null ? 1 : 0
            border.color: Theme.hairline
        }
        Rectangle {
            anchors.fill: parent
            radius: Theme.cardRadius
            color: Theme.shadow
            opacity: tap.pressed ? 0.06 : (hover.hovered && card.tappable ? 0.025 : 0)
        }
    }

    TapHandler {
        id: tap
        enabled: card.tappable
        onTapped: card.tapped()
    }
    HoverHandler {
        id: hover
        enabled: card.tappable
        cursorShape: Qt.PointingHandCursor
    }
}

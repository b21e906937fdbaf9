import QtQuick
import QtQuick.Controls.Basic
import Sanvira

// The full sign-in page: background, the content centred and scrollable (padding 24 at the left,
// top and right, 72 at the bottom so the footer never covers it), the footer along the bottom.
// Children are laid out in a column at most `maxContentWidth` wide; give them `width: parent.width`.
Item {
    id: layout

    default property alias content: column.data
    property int maxContentWidth: 420

    AuthBackground {
        anchors.fill: parent
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, column.height + 24 + 72)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: AppScrollBar { policy: ScrollBar.AsNeeded }

        Column {
            id: column
            width: Math.min(layout.maxContentWidth, flick.width - 48)
            x: (flick.width - width) / 2
            y: Math.max(24, 24 + (flick.height - 24 - 72 - height) / 2)
            spacing: Theme.spacingL
        }
    }

    AuthFooter {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }
}

import QtQuick
import Sanvira

// The soft shadow of the rounded box its parent is: black at 6 %, 8 down, blur 24 unless told
// otherwise. Put it first in the box's background.
BorderImage {
    id: shadow

    property int radius: Theme.cardRadius
    property int blur: Theme.shadowBlur
    property int offsetX: 0
    property int offsetY: Theme.shadowOffsetY
    property real strength: Theme.shadowOpacity
    readonly property int spread: 2 * blur

    x: -spread + offsetX
    y: -spread + offsetY
    width: (parent ? parent.width : 0) + 2 * spread
    height: (parent ? parent.height : 0) + 2 * spread
    source: "image://shadow/" + radius + "/" + blur
    border.left: spread + radius + blur
    border.right: spread + radius + blur
    border.top: spread + radius + blur
    border.bottom: spread + radius + blur
    opacity: strength
    Accessible.ignored: true
}

import QtQuick
import QtQuick.Controls.Basic
import Sanvira

// The scroll bar of every scrolling view: the style's bar in the theme's ink, named for assistive
// technology.
ScrollBar {
    property string name: "Desplazamiento"

    palette.mid: Theme.scrollHandle
    palette.dark: Theme.scrollHandlePressed
    Accessible.name: name
}

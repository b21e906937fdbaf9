import QtQuick
import Sanvira

// A theme icon by name (theme/icons/<name>.svg) in one colour.
Image {
    id: icon

    property string name
    property color color: Theme.text
    property int size: 24

    width: size
    height: size
    sourceSize.width: size * Math.max(1, Screen.devicePixelRatio)
    sourceSize.height: size * Math.max(1, Screen.devicePixelRatio)
    smooth: true
    source: name.length > 0 ? "image://icon/" + name + "/" + String(color).substring(1) : ""
    Accessible.ignored: true
}

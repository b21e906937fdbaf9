import QtQuick
import Sanvira

// A hairline divider, 1 thick.
Rectangle {
    implicitHeight: 1
    implicitWidth: 1
    color: Theme.hairline
    Accessible.ignored: true
}

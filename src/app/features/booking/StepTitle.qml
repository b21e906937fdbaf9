import QtQuick
import QtQuick.Layouts
import Sanvira

// A step's title on the public booking page ("1. Elija la fecha" …).
AppText {
    Layout.fillWidth: true
    Layout.topMargin: Theme.spacingS
    font: Theme.titleMedium
    color: Theme.text
    wrapMode: Text.Wrap
    Accessible.role: Accessible.Heading
    Accessible.name: text
}

import QtQuick
import Sanvira

// The message a failed check leaves under a form field.
AppText {
    visible: text.length > 0
    leftPadding: 16
    rightPadding: 16
    topPadding: 4
    wrapMode: Text.Wrap
    color: Theme.error
    font.family: Theme.fontFamily
    font.pixelSize: 12
    Accessible.role: Accessible.AlertMessage
    Accessible.name: text
}

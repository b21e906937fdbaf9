import QtQuick
import Sanvira

// The message a failed check leaves under a form field.
AppText {
    visible: text.length > 0
    leftPadding: Theme.spacingL
    rightPadding: Theme.spacingL
    topPadding: Theme.spacingXs
    wrapMode: Text.Wrap
    color: Theme.error
    font.family: Theme.fontFamily
    font.pixelSize: Theme.fontSizeSmall
    Accessible.role: Accessible.AlertMessage
    Accessible.name: text
}

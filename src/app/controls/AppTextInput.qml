import QtQuick
import Sanvira

// The text line of AppTextField: a TextInput (which, unlike the Controls field, keeps its
// accessible name in password mode) with a hint shown while it is empty.
TextInput {
    id: input

    property string placeholderText

    AppText {
        anchors.fill: parent
        anchors.topMargin: input.topPadding
        anchors.bottomMargin: input.bottomPadding
        anchors.leftMargin: input.leftPadding
        visible: input.text.length === 0 && input.placeholderText.length > 0
        text: input.placeholderText
        font: input.font
        color: Theme.disabledText
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        Accessible.ignored: true
    }
}

import QtQuick
import QtQuick.Controls.Basic
import Sanvira

// A search box: white, radius 12, hairline border, a search icon and the hint while empty.
FocusScope {
    id: field

    property string hint
    property alias text: input.text
    signal edited()

    implicitWidth: Theme.fieldWidth
    implicitHeight: 50
    Accessible.ignored: true

    Rectangle {
        anchors.fill: parent
        radius: Theme.fieldRadius
        color: Theme.surface
        border.width: input.activeFocus ? 2 : 1
        border.color: input.activeFocus ? Theme.accent : Theme.hairline
    }
    AppIcon {
        id: icon
        name: "search"
        size: 20
        color: input.activeFocus ? Theme.accent : Theme.textSecondary
        anchors.left: parent.left
        anchors.leftMargin: Theme.spacingMPlus
        anchors.verticalCenter: parent.verticalCenter
    }
    TextField {
        id: input
        focus: true
        anchors.left: icon.right
        anchors.leftMargin: Theme.spacingSPlus
        anchors.right: parent.right
        anchors.rightMargin: Theme.spacingMPlus
        anchors.verticalCenter: parent.verticalCenter
        leftPadding: 0
        rightPadding: 0
        background: null
        font: Theme.bodyLarge
        color: Theme.text
        selectionColor: Theme.accent
        selectedTextColor: Theme.textOnPrimary
        selectByMouse: true
        inputMethodHints: Qt.ImhNoPredictiveText
        Accessible.role: Accessible.EditableText
        Accessible.name: field.hint
        onTextEdited: field.edited()

        // The hint, where the style draws its placeholder, but always as plain text.
        AppText {
            x: input.leftPadding
            y: input.topPadding
            width: input.width - (input.leftPadding + input.rightPadding)
            height: input.height - (input.topPadding + input.bottomPadding)
            visible: input.length === 0 && input.preeditText.length === 0
            text: field.hint
            font: input.font
            color: Theme.disabledText
            verticalAlignment: input.verticalAlignment
            elide: Text.ElideRight
            renderType: input.renderType
            Accessible.ignored: true
        }
    }
}

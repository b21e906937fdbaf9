import QtQuick
import Sanvira

// The text field of the theme: white, radius 12, hairline border (accent and 2 wide when focused),
// a label that rises above the text, an optional icon in front and items at its end (`trailing`).
FocusScope {
    id: field

    property string label
    property string leadingIcon
    property alias text: input.text
    property alias echoMode: input.echoMode
    property alias inputMethodHints: input.inputMethodHints
    property alias input: input
    default property alias trailing: trailingRow.data

    signal accepted()
    signal edited()

    implicitWidth: Theme.fieldWidth
    implicitHeight: Theme.fieldHeight
    activeFocusOnTab: false
    Accessible.ignored: true

    readonly property bool floating: input.activeFocus || input.text.length > 0
    readonly property color accentColor: input.activeFocus ? Theme.accent : Theme.textSecondary

    Rectangle {
        anchors.fill: parent
        radius: Theme.fieldRadius
        color: field.enabled ? Theme.surface : Theme.disabledFill
        border.width: input.activeFocus ? 2 : 1
        border.color: input.activeFocus ? Theme.accent : Theme.hairline
    }

    AppIcon {
        id: leading
        visible: field.leadingIcon.length > 0
        name: field.leadingIcon
        size: 20
        color: field.enabled ? field.accentColor : Theme.disabledText
        anchors.left: parent.left
        anchors.leftMargin: Theme.spacingMPlus
        anchors.verticalCenter: parent.verticalCenter
    }

    AppText {
        id: labelText
        x: input.x
        y: field.floating ? 7 : (field.height - height) / 2
        width: input.width
        text: field.label
        elide: Text.ElideRight
        font.family: Theme.fontFamily
        font.pixelSize: field.floating ? Theme.fontSizeSmall : Theme.fontSizeBodyLarge
        color: field.enabled ? field.accentColor : Theme.disabledText
        Accessible.ignored: true
        Behavior on y { NumberAnimation { duration: 120 } }
        Behavior on font.pixelSize { NumberAnimation { duration: 120 } }
    }

    AppTextInput {
        id: input
        focus: true
        anchors.left: leading.visible ? leading.right : parent.left
        anchors.leftMargin: leading.visible ? Theme.spacingM : Theme.spacingL
        anchors.right: trailingRow.left
        anchors.rightMargin: trailingRow.width > 0 ? Theme.spacingXs : Theme.spacingL
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        topPadding: 22
        bottomPadding: Theme.spacingXsPlus
        verticalAlignment: TextInput.AlignVCenter
        clip: true
        font: Theme.bodyLarge
        color: field.enabled ? Theme.text : Theme.disabledText
        selectionColor: Theme.accent
        selectedTextColor: Theme.textOnPrimary
        passwordCharacter: "•"
        selectByMouse: true
        activeFocusOnTab: true
        Accessible.role: Accessible.EditableText
        Accessible.name: field.label
        Accessible.description: placeholderText
        onAccepted: field.accepted()
        onTextEdited: field.edited()
    }

    Row {
        id: trailingRow
        anchors.right: parent.right
        anchors.rightMargin: Theme.spacingXsPlus
        anchors.verticalCenter: parent.verticalCenter
    }
}

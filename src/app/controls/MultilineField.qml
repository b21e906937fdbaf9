import QtQuick
import QtQuick.Controls.Basic
import Sanvira

// A free text field several lines high in the look of the theme's text field, its label above
// the text. Tab and Shift+Tab move on, as in every other field: a tab character is never typed.
FocusScope {
    id: field

    property string label
    property alias text: area.text
    property int lines: 2
    signal edited()

    implicitWidth: Theme.fieldWidth
    implicitHeight: area.implicitHeight
    Accessible.ignored: true

    Rectangle {
        anchors.fill: parent
        radius: Theme.fieldRadius
        color: Theme.surface
        border.width: area.activeFocus ? 2 : 1
        border.color: area.activeFocus ? Theme.accent : Theme.hairline
    }
    AppText {
        x: 16
        y: 7
        text: field.label
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontSizeSmall
        color: area.activeFocus ? Theme.accent : Theme.textSecondary
        Accessible.ignored: true
    }
    TextArea {
        id: area
        focus: true
        anchors.fill: parent
        leftPadding: Theme.spacingL
        rightPadding: Theme.spacingL
        topPadding: Theme.spacingXxl
        bottomPadding: Theme.spacingSPlus
        background: null
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.Wrap
        font: Theme.bodyLarge
        color: Theme.text
        selectionColor: Theme.accent
        selectedTextColor: Theme.textOnPrimary
        selectByMouse: true
        implicitHeight: Math.max(topPadding + bottomPadding + field.lines * 22, contentHeight + topPadding + bottomPadding)
        Accessible.role: Accessible.EditableText
        Accessible.name: field.label
        onTextChanged: if (activeFocus) field.edited()
        Keys.onTabPressed: (event) => area.moveFocus(event, true)
        Keys.onBacktabPressed: (event) => area.moveFocus(event, false)

        function moveFocus(event: KeyEvent, forward: bool) {
            event.accepted = true
            const next = area.nextItemInFocusChain(forward)
            if (next)
                next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
        }
    }
}

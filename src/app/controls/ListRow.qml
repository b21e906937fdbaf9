import QtQuick
import QtQuick.Controls.Basic
import Sanvira

// A row of a list: a white rounded box with a hairline border (the accent, thicker, when focused
// from the keyboard), tinted when hovered and pressed, the whole row one click. The control type
// gives the role (a list row for assistive technology); the style's own paddings are not ours.
ItemDelegate {
    id: row

    // Rows that stand on the page (the agenda's) cast the soft shadow.
    property bool raised: false

    padding: 0
    verticalPadding: 0
    horizontalPadding: 0
    spacing: 0
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    // Assistive technology activates a row as a click.
    Accessible.onPressAction: clicked()

    background: Item {
        SoftShadow {
            visible: row.raised
            strength: 0.05
            blur: 16
            offsetY: 4
        }
        Rectangle {
            anchors.fill: parent
            radius: 14
            color: row.down ? Theme.surfacePressed : row.hovered ? Theme.surfaceHovered : Theme.surface
            border.width: row.visualFocus ? 2 : 1
            border.color: row.visualFocus ? Theme.accent : Theme.hairline
        }
    }
}

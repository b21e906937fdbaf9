import QtQuick
import QtQuick.Controls.Basic
import Sanvira

// A row of a list: a white rounded box with a hairline border (the accent, thicker, when focused
// from the keyboard), tinted when hovered and pressed, the whole row one click. The control type
// gives the role (a list row for assistive technology); the style's own paddings are not ours.
// Its usual content comes from the slots below (`ListRowContent`); a row of another shape sets
// its own contentItem.
ItemDelegate {
    id: row

    // Rows that stand on the page (the agenda's) cast the soft shadow.
    property bool raised: false

    // The leading icon in its accent well ("" for none), the title (up to `titleLines` lines, then
    // elided) over the subtitle, an optional note chip, and the trailing icon ("more_vert" for a
    // row that opens a sheet, "chevron_right" for one that opens a page).
    property string iconName
    property string title
    property string subtitle
    property int titleLines: 1
    property string note
    property color noteColor: Theme.primary
    property color noteFill: Theme.primarySoft
    property string noteName
    property string trailingIcon

    padding: 0
    verticalPadding: 0
    horizontalPadding: 0
    spacing: 0
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    // Assistive technology activates a row as a click.
    Accessible.onPressAction: clicked()

    contentItem: ListRowContent {
        iconName: row.iconName
        title: row.title
        subtitle: row.subtitle
        titleLines: row.titleLines
        note: row.note
        noteColor: row.noteColor
        noteFill: row.noteFill
        noteName: row.noteName
        trailingIcon: row.trailingIcon
    }

    background: Item {
        SoftShadow {
            visible: row.raised
            strength: 0.05
            blur: 16
            offsetY: 4
        }
        Rectangle {
            anchors.fill: parent
            radius: Theme.rowRadius
            color: row.down ? Theme.surfacePressed : row.hovered ? Theme.surfaceHovered : Theme.surface
            border.width: row.visualFocus ? 2 : 1
            border.color: row.visualFocus ? Theme.accent : Theme.hairline
        }
    }
}

import QtQuick
import QtQuick.Layouts
import Sanvira

// The usual content of a ListRow, drawn from the row's slots: the icon in its round accent well,
// the title over the subtitle, the note chip and the trailing icon.
RowLayout {
    id: content

    property string iconName
    property string title
    property string subtitle
    property int titleLines: 1
    property string note
    property color noteColor
    property color noteFill
    property string noteName
    property string trailingIcon

    spacing: Theme.spacingMPlus

    Rectangle {
        Layout.leftMargin: Theme.spacingMPlus
        visible: content.iconName.length > 0
        implicitWidth: 40
        implicitHeight: 40
        radius: height / 2
        color: Theme.accentSoft
        AppIcon {
            anchors.centerIn: parent
            name: content.iconName
            size: 20
            color: Theme.primary
        }
    }
    ColumnLayout {
        Layout.fillWidth: true
        // Without an icon the texts start where the well would have.
        Layout.leftMargin: content.iconName.length > 0 ? 0 : Theme.spacingLPlus
        spacing: Theme.spacingXxs
        AppText {
            Layout.fillWidth: true
            text: content.title
            font: Theme.titleMedium
            color: Theme.text
            // A long title takes further lines rather than losing its end.
            wrapMode: content.titleLines > 1 ? Text.Wrap : Text.NoWrap
            maximumLineCount: content.titleLines
            elide: Text.ElideRight
        }
        AppText {
            Layout.fillWidth: true
            text: content.subtitle
            font: Theme.bodyMedium
            color: Theme.textSecondary
            elide: Text.ElideRight
        }
    }
    AppChip {
        objectName: content.noteName
        visible: content.note.length > 0
        text: content.note
        textColor: content.noteColor
        fill: content.noteFill
    }
    AppIcon {
        Layout.rightMargin: Theme.spacingMPlus
        visible: content.trailingIcon.length > 0
        name: content.trailingIcon
        size: 20
        color: Theme.textSecondary
    }
}

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sanvira

// A field that shows a value and opens a picker when clicked; it cannot be typed in.
AbstractButton {
    id: field

    property string label
    property string value
    property string leadingIcon

    implicitWidth: Theme.fieldWidth
    implicitHeight: Theme.fieldHeight
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: label + ": " + value

    background: Rectangle {
        radius: Theme.fieldRadius
        color: field.hovered ? Theme.surfaceHovered : Theme.surface
        border.width: field.visualFocus ? 2 : 1
        border.color: field.visualFocus ? Theme.accent : Theme.hairline
    }
    contentItem: RowLayout {
        spacing: Theme.spacingM
        AppIcon {
            Layout.leftMargin: Theme.spacingMPlus
            Layout.alignment: Qt.AlignVCenter
            name: field.leadingIcon
            size: 20
            color: Theme.textSecondary
        }
        // The label above, the value below.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.rightMargin: Theme.spacingL
            AppText {
                width: parent.width
                y: 7
                text: field.label
                elide: Text.ElideRight
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSizeSmall
                color: Theme.textSecondary
            }
            AppText {
                width: parent.width
                y: 24
                text: field.value
                elide: Text.ElideRight
                font: Theme.bodyLarge
                color: Theme.text
            }
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sanvira

// A bottom sheet of actions under its title (the row it acts on: an appointment's time and
// patient, a patient's name): one entry per action, in order; choosing one closes the sheet with
// its key. Destructive entries are drawn in red.
BottomSheet {
    id: sheet

    // [{key, label, icon, destructive, subtitle}]
    property var entries: []

    // As tall as its title and entries, centred and at most 640 wide on wide windows.
    titleShown: true
    naturalHeight: entryColumn.implicitHeight + 8
    width: Math.min(parent ? parent.width : 0, 640)
    x: ((parent ? parent.width : 0) - width) / 2

    ColumnLayout {
        id: entryColumn
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: Theme.spacingM
        anchors.rightMargin: Theme.spacingM
        spacing: Theme.spacingXxs
        Accessible.role: Accessible.List
        Accessible.name: sheet.title

        Repeater {
            model: sheet.entries
            delegate: MenuItem {
                id: entry
                // The control type gives the role (a menu entry for assistive technology); the style's own paddings are not ours.
                padding: 0
                verticalPadding: 0
                horizontalPadding: 0
                spacing: 0
                required property var modelData
                required property int index
                readonly property color tint: modelData.destructive ? Theme.destructive : Theme.text
                objectName: "sheetEntry_" + modelData.key
                Layout.fillWidth: true
                readonly property string subtitle: modelData.subtitle === undefined ? "" : modelData.subtitle
                implicitHeight: subtitle.length > 0 ? 64 : 52
                hoverEnabled: true
                focusPolicy: Qt.StrongFocus
                focus: index === 0
                text: modelData.label
                Accessible.name: subtitle.length > 0 ? modelData.label + ", " + subtitle : modelData.label
                Accessible.onPressAction: if (enabled) clicked()
                onClicked: sheet.answer(modelData.key)

                background: Rectangle {
                    radius: Theme.radiusM
                    color: entry.down ? Theme.pressedOverlay : entry.hovered ? Theme.hoverOverlay : "transparent"
                    border.width: entry.visualFocus ? 2 : 0
                    border.color: Theme.accent
                }
                contentItem: RowLayout {
                    spacing: Theme.spacingLPlus
                    AppIcon {
                        Layout.leftMargin: Theme.spacingM
                        name: entry.modelData.icon
                        size: 22
                        color: entry.modelData.destructive ? Theme.destructive : Theme.textSecondary
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: Theme.spacingXxs
                        AppText {
                            Layout.fillWidth: true
                            text: entry.modelData.label
                            color: entry.tint
                            elide: Text.ElideRight
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontSizeBodyLarge
                            font.weight: Font.Medium
                        }
                        AppText {
                            Layout.fillWidth: true
                            visible: entry.subtitle.length > 0
                            text: entry.subtitle
                            color: Theme.textSecondary
                            elide: Text.ElideRight
                            font: Theme.bodySmall
                        }
                    }
                }
            }
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sanvira

// The section menu of the narrow workspace: one row per section offered, the selected one checked.
// As tall as its rows; on a short window the rows scroll.
BottomSheet {
    id: sheet

    readonly property MobileMenuState menu: dialogState as MobileMenuState

    sheetColor: Theme.primaryDark
    handleColor: Theme.tint(Theme.textOnPrimary, 0.38)
    title: menu ? menu.title : ""
    naturalHeight: list.implicitHeight > 0 ? list.implicitHeight + 4 : 0

    ColumnLayout {
        id: list
        objectName: "mobileMenuList"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.topMargin: 4
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 2
        Accessible.role: Accessible.List
        Accessible.name: sheet.title

        Repeater {
            model: sheet.menu ? sheet.menu.sections : null
            delegate: MenuItem {
                id: row
                // The control type gives the role (a menu entry for assistive technology); the style's own paddings are not ours.
                padding: 0
                verticalPadding: 0
                horizontalPadding: 0
                spacing: 0
                required property int section
                required property string label
                required property string iconName
                required property bool selected
                Layout.fillWidth: true
                focus: selected
                implicitHeight: 52
                hoverEnabled: true
                focusPolicy: Qt.StrongFocus
                text: label
                Accessible.name: label
                Accessible.checkable: true
                Accessible.checked: selected
                Accessible.onPressAction: if (enabled) clicked()
                onClicked: sheet.menu.sections.activate(row.section)

                background: Rectangle {
                    radius: 12
                    color: row.selected ? Theme.tint(Theme.textOnPrimary, 0.1) : row.down ? Theme.tint(Theme.textOnPrimary, 0.1) : row.hovered ? Theme.tint(Theme.textOnPrimary, 0.05) : "transparent"
                    border.width: row.visualFocus ? 2 : 0
                    border.color: Theme.accent
                }
                contentItem: RowLayout {
                    spacing: 16
                    AppIcon {
                        Layout.leftMargin: 14
                        name: row.iconName
                        size: 22
                        color: row.selected ? Theme.textOnPrimary : Theme.tint(Theme.textOnPrimary, 0.7)
                    }
                    AppText {
                        Layout.fillWidth: true
                        text: row.label
                        color: Theme.textOnPrimary
                        elide: Text.ElideRight
                        font.family: Theme.fontFamily
                        font.pixelSize: 15
                        font.weight: row.selected ? Font.DemiBold : Font.Medium
                    }
                    AppIcon {
                        Layout.rightMargin: 14
                        visible: row.selected
                        name: "check"
                        size: 20
                        color: Theme.textOnPrimary
                    }
                }
            }
        }
    }
}

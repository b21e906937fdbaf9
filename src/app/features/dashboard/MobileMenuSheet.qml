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
    handleColor: Theme.textOnPrimaryFaint
    title: "Secciones"
    naturalHeight: list.implicitHeight > 0 ? list.implicitHeight + 4 : 0

    ColumnLayout {
        id: list
        objectName: "mobileMenuList"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.topMargin: Theme.spacingXs
        anchors.leftMargin: Theme.spacingM
        anchors.rightMargin: Theme.spacingM
        spacing: Theme.spacingXxs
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
                    radius: Theme.radiusM
                    color: row.selected ? Theme.inverseWash : row.down ? Theme.inverseWash : row.hovered ? Theme.inverseFaint : "transparent"
                    border.width: row.visualFocus ? 2 : 0
                    border.color: Theme.accent
                }
                contentItem: RowLayout {
                    spacing: Theme.spacingL
                    AppIcon {
                        Layout.leftMargin: Theme.spacingMPlus
                        name: row.iconName
                        size: 22
                        color: row.selected ? Theme.textOnPrimary : Theme.textOnPrimarySecondary
                    }
                    AppText {
                        Layout.fillWidth: true
                        text: row.label
                        color: Theme.textOnPrimary
                        elide: Text.ElideRight
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSizeBodyLarge
                        font.weight: row.selected ? Font.DemiBold : Font.Medium
                    }
                    AppIcon {
                        Layout.rightMargin: Theme.spacingMPlus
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

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sanvira

// "Buscar CIE-10": the search box (focused, the typed code in it) and the first six matches,
// updated on every keystroke; a tap on one closes the sheet with it.
BottomSheet {
    id: sheet

    readonly property Cie10PickerState picker: dialogState as Cie10PickerState

    title: picker ? picker.title : ""
    width: Math.min(parent ? parent.width : 0, 720)
    x: ((parent ? parent.width : 0) - width) / 2

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        spacing: 12

        AppText {
            Layout.fillWidth: true
            text: sheet.title
            font: Theme.titleLarge
            color: Theme.text
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        SearchField {
            id: search
            objectName: "cie10Search"
            Layout.fillWidth: true
            focus: true
            hint: sheet.picker ? sheet.picker.hint : ""
            Component.onCompleted: {
                text = sheet.picker ? sheet.picker.query : ""
                forceActiveFocus()
            }
            onEdited: sheet.picker.query = text
            Ring {
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                size: 16
                color: Theme.accent
                visible: sheet.picker ? sheet.picker.busy : false
            }
        }
        ListView {
            id: results
            objectName: "cie10Results"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 6
            model: sheet.picker ? sheet.picker.results : []
            Accessible.role: Accessible.List
            Accessible.name: sheet.title
            ScrollBar.vertical: ScrollBar {}

            delegate: ListRow {
                id: entry
                required property var modelData
                required property int index
                objectName: "cie10Result_" + index
                width: results.width
                implicitHeight: Math.max(56, implicitContentHeight + 20)
                Accessible.name: modelData.code + ", " + modelData.description
                onClicked: sheet.picker.choose(index)

                contentItem: Item {
                    implicitHeight: children[0].implicitHeight
                    ColumnLayout {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width
                        spacing: 2
                        AppText {
                            Layout.fillWidth: true
                            Layout.leftMargin: 16
                            Layout.rightMargin: 16
                            text: entry.modelData.code
                            font.family: Theme.fontFamily
                            font.pixelSize: 15
                            font.weight: Font.DemiBold
                            color: Theme.text
                        }
                        AppText {
                            Layout.fillWidth: true
                            Layout.leftMargin: 16
                            Layout.rightMargin: 16
                            visible: text.length > 0
                            text: entry.modelData.description
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            font: Theme.bodyMedium
                            color: Theme.textSecondary
                        }
                    }
                }
            }
        }
    }
}

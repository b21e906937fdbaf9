pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sanvira

// "Buscar CIE-10": the search box (focused, the typed code in it) and the matches in a scrolling
// list, updated on every keystroke; a tap on one closes the sheet with it. The keys stay in the
// box: Up and Down move the highlight, Enter chooses it. No match: "Sin resultados para «…»".
BottomSheet {
    id: sheet

    readonly property Cie10PickerState picker: dialogState as Cie10PickerState

    title: "Buscar CIE-10"
    width: Math.min(parent ? parent.width : 0, 720)
    x: ((parent ? parent.width : 0) - width) / 2

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: Theme.spacingXl
        anchors.rightMargin: Theme.spacingXl
        spacing: Theme.spacingM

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
            hint: "Código o diagnóstico…"
            Component.onCompleted: {
                text = sheet.picker ? sheet.picker.query : ""
                forceActiveFocus()
            }
            onEdited: sheet.picker.query = text
            Keys.onUpPressed: sheet.picker.moveCurrent(-1)
            Keys.onDownPressed: sheet.picker.moveCurrent(1)
            Keys.onReturnPressed: sheet.picker.chooseCurrent()
            Keys.onEnterPressed: sheet.picker.chooseCurrent()
            Ring {
                anchors.right: parent.right
                anchors.rightMargin: Theme.spacingMPlus
                anchors.verticalCenter: parent.verticalCenter
                size: 16
                color: Theme.accent
                visible: sheet.picker ? sheet.picker.busy : false
            }
        }
        AppText {
            objectName: "cie10NoResults"
            Layout.fillWidth: true
            visible: text.length > 0
            text: sheet.picker ? sheet.picker.emptyText : ""
            wrapMode: Text.Wrap
            font: Theme.bodyMedium
            color: Theme.textSecondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        ListView {
            id: results
            objectName: "cie10Results"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: Theme.spacingXsPlus
            model: sheet.picker ? sheet.picker.results : []
            // The highlight follows the picker's, kept in view.
            currentIndex: sheet.picker ? sheet.picker.current : -1
            onCurrentIndexChanged: if (currentIndex >= 0) positionViewAtIndex(currentIndex, ListView.Contain)
            Accessible.role: Accessible.List
            Accessible.name: sheet.title
            ScrollBar.vertical: ScrollBar {}

            delegate: ListRow {
                id: entry
                required property var modelData
                required property int index
                objectName: "cie10Result_" + index
                width: results.width
                highlighted: ListView.isCurrentItem
                implicitHeight: Math.max(56, implicitContentHeight + 20)
                Accessible.name: modelData.code + ", " + modelData.description
                onClicked: sheet.picker.choose(index)

                contentItem: Item {
                    implicitHeight: children[0].implicitHeight
                    ColumnLayout {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width
                        spacing: Theme.spacingXxs
                        AppText {
                            Layout.fillWidth: true
                            Layout.leftMargin: Theme.spacingL
                            Layout.rightMargin: Theme.spacingL
                            text: entry.modelData.code
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontSizeBodyLarge
                            font.weight: Font.DemiBold
                            color: Theme.text
                        }
                        AppText {
                            Layout.fillWidth: true
                            Layout.leftMargin: Theme.spacingL
                            Layout.rightMargin: Theme.spacingL
                            visible: text.length > 0
                            text: entry.modelData.description
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            font: Theme.bodyMedium
                            color: Theme.textSecondary
                        }
                    }
                    // The highlighted row: accent border and tint over the row's own box.
                    Rectangle {
                        anchors.fill: parent
                        z: -1
                        visible: entry.highlighted
                        radius: Theme.radiusMPlus
                        color: Theme.accentWash
                        border.width: 2
                        border.color: Theme.accent
                    }
                }
            }
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sanvira

// The workspace section "Historia clínica": every record of the clinic, newest as the backend
// orders them; a row opens the record's page, the floating button writes a new one.
Item {
    id: screen

    readonly property int margin: width < 600 ? 16 : 24
    // Rows stay readable on wide windows.
    readonly property real side: Math.max(margin, (width - 960) / 2)

    ClinicalHistoryScreenState {
        id: history
    }

    LoadingIndicator {
        anchors.fill: parent
        visible: history.loading
    }

    ListView {
        id: list
        objectName: "historyList"
        anchors.fill: parent
        visible: !history.loading
        model: history.model
        spacing: 8
        clip: true
        topMargin: 20
        bottomMargin: fab.listClearance // the last row scrolls clear of the floating button
        Accessible.role: Accessible.List
        Accessible.name: history.listText
        ScrollBar.vertical: ScrollBar {}

        delegate: ListRow {
            id: row
            required property int index
            required property string title
            required property string subtitle
            objectName: "historyRow_" + index
            x: screen.side
            width: list.width - 2 * screen.side
            implicitHeight: Math.max(72, implicitContentHeight + 24)
            Accessible.name: title + ", " + subtitle
            onClicked: history.openRecord(index)

            contentItem: RowLayout {
                spacing: 14
                Rectangle {
                    Layout.leftMargin: 14
                    implicitWidth: 40
                    implicitHeight: 40
                    radius: 20
                    color: Theme.tint(Theme.accent, 0.14)
                    AppIcon {
                        anchors.centerIn: parent
                        name: "medical_services"
                        size: 20
                        color: Theme.primary
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 3
                    // A long diagnosis takes a second line rather than losing its end.
                    AppText {
                        Layout.fillWidth: true
                        text: row.title
                        font: Theme.titleMedium
                        color: Theme.text
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                    AppText {
                        Layout.fillWidth: true
                        text: row.subtitle
                        font: Theme.bodyMedium
                        color: Theme.textSecondary
                        elide: Text.ElideRight
                    }
                }
                AppIcon {
                    Layout.rightMargin: 14
                    name: "chevron_right"
                    size: 20
                    color: Theme.textSecondary
                }
            }
        }
    }

    // The empty state lies in the list's place, so pulling down still reloads.
    AppText {
        objectName: "historyEmpty"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 48
        width: parent.width - 2 * screen.margin
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        visible: !history.loading && list.count === 0
        text: history.emptyText
        font: Theme.bodyLarge
        color: Theme.textSecondary
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    PullToRefresh {
        flickable: list
        onRefresh: history.refresh()
    }

    FloatingActionButton {
        id: fab
        objectName: "addRecordButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: fab.edgeMargin
        iconName: "note_add"
        tooltip: history.addText
        onClicked: history.addRecord()
    }
}

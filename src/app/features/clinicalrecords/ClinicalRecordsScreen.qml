pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Sanvira

// The workspace section "Historia clínica": every record of the clinic, newest as the backend
// orders them; a row opens the record's page, the floating button writes a new one.
Item {
    id: screen

    readonly property int margin: Theme.pageMargin(width)
    // Rows stay readable on wide windows.
    readonly property real side: Math.max(margin, (width - 960) / 2)

    ClinicalRecordsScreenState {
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
        spacing: Theme.spacingS
        clip: true
        topMargin: Theme.spacingXl
        bottomMargin: fab.listClearance // the last row scrolls clear of the floating button
        Accessible.role: Accessible.List
        Accessible.name: "Historia clínica"
        ScrollBar.vertical: ScrollBar {}

        delegate: ListRow {
            required property int index
            required title
            required subtitle
            objectName: "historyRow_" + index
            x: screen.side
            width: list.width - 2 * screen.side
            implicitHeight: Math.max(72, implicitContentHeight + 24)
            Accessible.name: title + ", " + subtitle
            onClicked: history.openRecord(index)
            iconName: "medical_services"
            // A long diagnosis takes a second line rather than losing its end.
            titleLines: 2
            trailingIcon: "chevron_right"
        }
    }

    // The empty state lies in the list's place, so pulling down still reloads.
    EmptyState {
        objectName: "historyEmpty"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 48
        width: parent.width - 2 * screen.margin
        visible: !history.loading && list.count === 0
        text: history.emptyText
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
        tooltip: "Nueva atención"
        onClicked: history.addRecord()
    }
}

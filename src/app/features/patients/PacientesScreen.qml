pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sanvira

// The workspace section "Pacientes": the search field, the filtered list of patients and the
// button that adds one. A row opens the patient's actions.
Item {
    id: screen

    readonly property int margin: width < 600 ? 16 : 24

    PacientesScreenState {
        id: pacientes
    }

    SearchField {
        id: search
        objectName: "patientSearch"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.topMargin: 20
        anchors.leftMargin: screen.margin
        anchors.rightMargin: screen.margin
        hint: pacientes.searchHint
        text: pacientes.filter
        onEdited: pacientes.filter = text
    }

    Item {
        anchors.top: search.bottom
        anchors.topMargin: 12
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        LoadingIndicator {
            anchors.fill: parent
            visible: pacientes.loading
        }

        ListView {
            id: list
            objectName: "patientList"
            anchors.fill: parent
            visible: !pacientes.loading
            model: pacientes.model
            spacing: 8
            clip: true
            topMargin: 4
            bottomMargin: fab.listClearance // the last row scrolls clear of the floating button
            Accessible.role: Accessible.List
            Accessible.name: pacientes.listText
            ScrollBar.vertical: AppScrollBar {}

            delegate: ListRow {
                id: row
                required property int index
                required property string title
                required property string subtitle
                required property string note
                required property string noteTone
                objectName: "patientRow_" + index
                x: screen.margin
                width: list.width - 2 * screen.margin
                implicitHeight: 68
                Accessible.name: title + ", " + subtitle + (note.length > 0 ? ", " + note : "")
                onClicked: pacientes.showActions(index)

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
                            name: "person"
                            size: 20
                            color: Theme.primary
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        AppText {
                            Layout.fillWidth: true
                            text: row.title
                            font: Theme.titleMedium
                            color: Theme.text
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
                    AppChip {
                        objectName: "pendingConfirmation"
                        visible: row.note.length > 0
                        text: row.note
                        textColor: Theme.statusColor(row.noteTone)
                        fill: Theme.statusFill(row.noteTone)
                    }
                    AppIcon {
                        Layout.rightMargin: 14
                        name: "more_vert"
                        size: 20
                        color: Theme.textSecondary
                    }
                }
            }
        }

        AppText {
            objectName: "patientsEmpty"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            anchors.topMargin: 64
            width: parent.width - 2 * screen.margin
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            visible: !pacientes.loading && list.count === 0
            text: pacientes.emptyText
            font: Theme.bodyLarge
            color: Theme.textSecondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        PullToRefresh {
            flickable: list
            onRefresh: pacientes.refresh()
        }
    }

    FloatingActionButton {
        id: fab
        objectName: "addPatientButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: fab.edgeMargin
        iconName: "person_add"
        tooltip: pacientes.addText
        onClicked: pacientes.openNew()
    }
}

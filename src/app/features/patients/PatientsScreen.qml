pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Sanvira

// The workspace section "Pacientes": the search field, the filtered list of patients and the
// button that adds one. A row opens the patient's actions.
Item {
    id: screen

    readonly property int margin: Theme.pageMargin(width)

    PatientsScreenState {
        id: patients
    }

    SearchField {
        id: search
        objectName: "patientSearch"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.topMargin: Theme.spacingXl
        anchors.leftMargin: screen.margin
        anchors.rightMargin: screen.margin
        hint: "Buscar paciente..."
        text: patients.filter
        onEdited: patients.filter = text
    }

    Item {
        anchors.top: search.bottom
        anchors.topMargin: Theme.spacingM
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        LoadingIndicator {
            anchors.fill: parent
            visible: patients.loading
        }

        ListView {
            id: list
            objectName: "patientList"
            anchors.fill: parent
            visible: !patients.loading
            model: patients.model
            spacing: Theme.spacingS
            clip: true
            topMargin: Theme.spacingXs
            bottomMargin: fab.listClearance // the last row scrolls clear of the floating button
            Accessible.role: Accessible.List
            Accessible.name: "Pacientes"
            ScrollBar.vertical: AppScrollBar {}

            delegate: ListRow {
                required property int index
                required title
                required subtitle
                required note
                required property string noteTone
                objectName: "patientRow_" + index
                x: screen.margin
                width: list.width - 2 * screen.margin
                implicitHeight: 68
                Accessible.name: title + ", " + subtitle + (note.length > 0 ? ", " + note : "")
                onClicked: patients.showActions(index)
                iconName: "person"
                noteName: "pendingConfirmation"
                noteColor: Theme.statusColor(noteTone)
                noteFill: Theme.statusFill(noteTone)
                trailingIcon: "more_vert"
            }
        }

        EmptyState {
            objectName: "patientsEmpty"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            anchors.topMargin: 64
            width: parent.width - 2 * screen.margin
            visible: !patients.loading && list.count === 0
            text: "Sin pacientes registrados"
        }

        PullToRefresh {
            flickable: list
            onRefresh: patients.refresh()
        }
    }

    FloatingActionButton {
        id: fab
        objectName: "addPatientButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: fab.edgeMargin
        iconName: "person_add"
        tooltip: "Nuevo paciente"
        onClicked: patients.openNew()
    }
}

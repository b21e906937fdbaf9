pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sanvira

// One patient's page over the workspace: title bar with back, edit, portal link and the patient's
// portal links; the identity card; the clinical history; the button that adds a record.
AppPage {
    id: page

    readonly property PatientDetailScreenState detail: dialogState as PatientDetailScreenState
    readonly property int margin: Theme.pageMargin(width)
    // Content stays readable on wide windows.
    readonly property real side: Math.max(margin, (width - 880) / 2)

    Component.onCompleted: if (detail) detail.start()

    PageTitleBar {
        id: bar
        objectName: "patientTitleBar"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        title: page.detail ? page.detail.title : ""
        titleName: "patientTitle"
        showsBack: true
        backName: "patientBack"
        backTooltip: "Volver"
        onBack: page.detail.close()

        IconButton {
            objectName: "patientEdit"
            iconName: "edit"
            iconColor: Theme.primary
            tooltip: "Editar"
            onClicked: page.detail.editPatient()
        }
        IconButton {
            objectName: "patientShare"
            iconName: page.detail && page.detail.sharing ? "" : "share"
            iconColor: Theme.primary
            enabled: page.detail ? !page.detail.sharing : false
            tooltip: "Compartir portal"
            onClicked: page.detail.sharePortal()
            Ring {
                anchors.centerIn: parent
                size: 18
                color: Theme.primary
                visible: page.detail ? page.detail.sharing : false
            }
        }
        IconButton {
            objectName: "patientLinks"
            iconName: "link_off"
            iconColor: Theme.primary
            enabled: page.detail ? !page.detail.sharing : false
            tooltip: page.detail ? page.detail.linksText : ""
            onClicked: page.detail.showPortalLinks()
        }
    }

    Item {
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        LoadingIndicator {
            anchors.fill: parent
            visible: page.detail ? page.detail.loading : true
        }

        // The identity and the history's title stay in place; the records scroll below them.
        ColumnLayout {
            anchors.fill: parent
            visible: page.detail ? !page.detail.loading : false
            spacing: 0

            ModernCard {
                objectName: "identityCard"
                Layout.fillWidth: true
                Layout.leftMargin: page.side
                Layout.rightMargin: page.side
                Layout.topMargin: Theme.spacingXl
                Accessible.name: page.detail ? page.detail.identityTitle + ", " + page.detail.identitySubtitle : ""

                contentItem: RowLayout {
                    spacing: Theme.spacingL
                    Rectangle {
                        implicitWidth: 48
                        implicitHeight: 48
                        radius: height / 2
                        color: Theme.accentSoft
                        AppIcon {
                            anchors.centerIn: parent
                            name: "badge"
                            size: 24
                            color: Theme.primary
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: Theme.spacingXs
                        AppText {
                            Layout.fillWidth: true
                            text: page.detail ? page.detail.identityTitle : ""
                            font: Theme.titleLarge
                            color: Theme.text
                            elide: Text.ElideRight
                        }
                        AppText {
                            Layout.fillWidth: true
                            text: page.detail ? page.detail.identitySubtitle : ""
                            font: Theme.bodyMedium
                            color: Theme.textSecondary
                            elide: Text.ElideRight
                        }
                    }
                }
            }
            AppText {
                Layout.fillWidth: true
                Layout.leftMargin: page.side
                Layout.rightMargin: page.side
                Layout.topMargin: Theme.spacingXxl
                Layout.bottomMargin: Theme.spacingM
                text: "Historial"
                font: Theme.titleLarge
                color: Theme.text
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            EmptyState {
                objectName: "noRecords"
                Layout.fillWidth: true
                Layout.leftMargin: page.side
                Layout.rightMargin: page.side
                // Under the history's title, where the first record would be.
                horizontalAlignment: Text.AlignLeft
                visible: list.count === 0 || (page.detail ? !page.detail.recordsAllowed : false)
                text: page.detail ? page.detail.emptyText : ""
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                ListView {
                    id: list
                    objectName: "recordList"
                    anchors.fill: parent
                    model: page.detail ? page.detail.records : null
                    spacing: Theme.spacingSPlus
                    clip: true
                    bottomMargin: fab.listClearance // the last row scrolls clear of the floating button
                    Accessible.role: Accessible.List
                    Accessible.name: "Historial"
                    ScrollBar.vertical: AppScrollBar {}

                    delegate: ListRow {
                        required property int index
                        required title
                        required subtitle
                        objectName: "recordRow_" + index
                        x: page.side
                        width: list.width - 2 * page.side
                        implicitHeight: Math.max(68, implicitContentHeight + 28)
                        Accessible.name: title + ", " + subtitle
                        onClicked: page.detail.openRecord(index)
                        trailingIcon: "chevron_right"
                    }
                }

                PullToRefresh {
                    flickable: list
                    onRefresh: page.detail.refresh()
                }
            }
        }

    }

    FloatingActionButton {
        id: fab
        objectName: "addRecordButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: fab.edgeMargin
        iconName: "note_add"
        visible: page.detail ? page.detail.recordsAllowed : false
        tooltip: "Nueva consulta"
        onClicked: page.detail.addRecord()
    }
}

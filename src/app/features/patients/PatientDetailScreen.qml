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
    readonly property int margin: width < 600 ? 16 : 24
    // Content stays readable on wide windows.
    readonly property real side: Math.max(margin, (width - 880) / 2)

    Component.onCompleted: if (detail) detail.start()

    Rectangle {
        id: bar
        objectName: "patientTitleBar"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: 64
        color: Theme.surface

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 12
            spacing: 4
            IconButton {
                objectName: "patientBack"
                iconName: "arrow_back"
                iconColor: Theme.text
                tooltip: page.detail ? page.detail.backText : ""
                onClicked: page.detail.close()
            }
            AppText {
                objectName: "patientTitle"
                Layout.fillWidth: true
                Layout.leftMargin: 8
                text: page.detail ? page.detail.title : ""
                font: Theme.titleLarge
                color: Theme.text
                elide: Text.ElideRight
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            IconButton {
                objectName: "patientEdit"
                iconName: "edit"
                iconColor: Theme.primary
                tooltip: page.detail ? page.detail.editText : ""
                onClicked: page.detail.editPatient()
            }
            IconButton {
                objectName: "patientShare"
                iconName: page.detail && page.detail.sharing ? "" : "share"
                iconColor: Theme.primary
                enabled: page.detail ? !page.detail.sharing : false
                tooltip: page.detail ? page.detail.shareText : ""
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
        AppDivider {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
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
                Layout.topMargin: 20
                Accessible.name: page.detail ? page.detail.identityTitle + ", " + page.detail.identitySubtitle : ""

                contentItem: RowLayout {
                    spacing: 16
                    Rectangle {
                        implicitWidth: 48
                        implicitHeight: 48
                        radius: 24
                        color: Theme.tint(Theme.accent, 0.14)
                        AppIcon {
                            anchors.centerIn: parent
                            name: "badge"
                            size: 24
                            color: Theme.primary
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 4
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
                Layout.topMargin: 24
                Layout.bottomMargin: 12
                text: page.detail ? page.detail.historyText : ""
                font: Theme.titleLarge
                color: Theme.text
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            AppText {
                objectName: "noRecords"
                Layout.fillWidth: true
                Layout.leftMargin: page.side
                Layout.rightMargin: page.side
                visible: list.count === 0 || (page.detail ? !page.detail.recordsAllowed : false)
                text: page.detail ? page.detail.emptyText : ""
                font: Theme.bodyLarge
                color: Theme.textSecondary
                wrapMode: Text.Wrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                ListView {
                    id: list
                    objectName: "recordList"
                    anchors.fill: parent
                    model: page.detail ? page.detail.records : null
                    spacing: 10
                    clip: true
                    bottomMargin: fab.listClearance // the last row scrolls clear of the floating button
                    Accessible.role: Accessible.List
                    Accessible.name: page.detail ? page.detail.historyText : ""
                    ScrollBar.vertical: AppScrollBar {}

                    delegate: ListRow {
                        id: card
                        required property int index
                        required property string title
                        required property string subtitle
                        objectName: "recordRow_" + index
                        x: page.side
                        width: list.width - 2 * page.side
                        implicitHeight: Math.max(68, implicitContentHeight + 28)
                        Accessible.name: title + ", " + subtitle
                        onClicked: page.detail.openRecord(index)

                        contentItem: RowLayout {
                            spacing: 12
                            ColumnLayout {
                                Layout.fillWidth: true
                                Layout.leftMargin: 18
                                spacing: 3
                                AppText {
                                    Layout.fillWidth: true
                                    text: card.title
                                    font: Theme.titleMedium
                                    color: Theme.text
                                    elide: Text.ElideRight
                                }
                                AppText {
                                    Layout.fillWidth: true
                                    text: card.subtitle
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
        tooltip: page.detail ? page.detail.addRecordText : ""
        onClicked: page.detail.addRecord()
    }
}

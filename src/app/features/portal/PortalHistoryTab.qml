pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sanvira

// The portal's "Historial": one card per consultation with its date, the prescription's PDF when
// there is one, and the blocks the link shows; a message while there are none.
Item {
    id: root

    // The screen's state (the one state of the portal).
    property PatientPortalScreenState portal
    // The margin on each side of the content.
    property real side: Theme.spacingL

    EmptyState {
        objectName: "portalNoRecords"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 480)
        visible: root.portal !== null && root.portal.records.length === 0
        text: root.portal ? root.portal.noRecordsText : ""
    }
    Flickable {
        id: recordList
        objectName: "portalRecords"
        anchors.fill: parent
        contentWidth: width
        contentHeight: recordColumn.implicitHeight + 40
        clip: true
        Accessible.role: Accessible.List
        Accessible.name: root.portal ? root.portal.tabLabels[1] : ""
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: recordColumn
            x: root.side
            y: Theme.spacingXl
            width: recordList.width - 2 * root.side
            spacing: Theme.spacingSPlus

            Repeater {
                model: root.portal ? root.portal.records : []

                delegate: ModernCard {
                    id: record
                    required property var modelData
                    required property int index
                    objectName: "portalRecord_" + index
                    width: recordColumn.width
                    padding: Theme.spacingL
                    Accessible.name: modelData.date + (modelData.diagnosis.length > 0 ? ", " + modelData.diagnosis : "")

                    contentItem: ColumnLayout {
                        spacing: 0
                        RowLayout {
                            Layout.fillWidth: true
                            Layout.bottomMargin: Theme.spacingXsPlus
                            spacing: Theme.spacingS
                            AppText {
                                Layout.fillWidth: true
                                text: record.modelData.date
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontSizeBodyLarge
                                font.weight: Font.DemiBold
                                color: Theme.patientAccent
                                elide: Text.ElideRight
                            }
                            TextButton {
                                objectName: "portalPdf_" + record.index
                                visible: record.modelData.offersPrescription
                                text: "Receta PDF"
                                leftPadding: Theme.spacingS
                                onClicked: root.portal.downloadPdf(record.index)
                                contentItem: Row {
                                    spacing: Theme.spacingXsPlus
                                    AppIcon {
                                        anchors.verticalCenter: parent.verticalCenter
                                        name: "pdf"
                                        size: 18
                                        color: Theme.primary
                                    }
                                    AppText {
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: "Receta PDF"
                                        font.family: Theme.fontFamily
                                        font.pixelSize: Theme.fontSizeBody
                                        font.weight: Font.Medium
                                        color: Theme.primary
                                        Accessible.ignored: true
                                    }
                                }
                            }
                        }
                        Repeater {
                            model: record.modelData.blocks
                            delegate: RecordBlock {
                                required property var modelData
                                Layout.fillWidth: true
                                Layout.bottomMargin: Theme.spacingS
                                label: modelData.label
                                text: modelData.text
                            }
                        }
                    }
                }
            }
        }
    }
    PullToRefresh {
        flickable: recordList
        onRefresh: root.portal.refresh()
    }
}

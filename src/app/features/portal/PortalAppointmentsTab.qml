pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sanvira

// The portal's "Citas": the patient's appointments, newest first as the backend orders them,
// each with its status chip; a message while there are none.
Item {
    id: root

    // The screen's state (the one state of the portal).
    property PatientPortalScreenState portal
    // The margin on each side of the content.
    property real side: Theme.spacingL

    EmptyState {
        objectName: "portalNoAppointments"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 480)
        visible: root.portal !== null && root.portal.appointments.length === 0
        text: root.portal ? root.portal.noAppointmentsText : ""
    }
    Flickable {
        id: appointmentList
        objectName: "portalAppointments"
        anchors.fill: parent
        contentWidth: width
        contentHeight: appointmentColumn.implicitHeight + 40
        clip: true
        Accessible.role: Accessible.List
        Accessible.name: root.portal ? root.portal.tabLabels[0] : ""
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: appointmentColumn
            x: root.side
            y: Theme.spacingXl
            width: appointmentList.width - 2 * root.side
            spacing: Theme.spacingSPlus

            Repeater {
                model: root.portal ? root.portal.appointments : []

                delegate: ModernCard {
                    id: appointment
                    required property var modelData
                    required property int index
                    objectName: "portalAppointment_" + index
                    width: appointmentColumn.width
                    padding: Theme.spacingL
                    Accessible.name: modelData.title + ", " + modelData.subtitle + ", " + modelData.status

                    contentItem: RowLayout {
                        spacing: Theme.spacingMPlus
                        Rectangle {
                            implicitWidth: 40
                            implicitHeight: 40
                            radius: height / 2
                            color: Theme.patientAccentSoft
                            AppIcon {
                                anchors.centerIn: parent
                                name: "calendar"
                                size: 20
                                color: Theme.patientAccent
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: Theme.spacingXxs
                            AppText {
                                Layout.fillWidth: true
                                text: appointment.modelData.title
                                font: Theme.titleMedium
                                color: Theme.text
                                elide: Text.ElideRight
                            }
                            AppText {
                                Layout.fillWidth: true
                                visible: text.length > 0
                                text: appointment.modelData.subtitle
                                font: Theme.bodyMedium
                                color: Theme.textSecondary
                                elide: Text.ElideRight
                            }
                        }
                        AppointmentStatusChip {
                            objectName: "portalStatusChip"
                            code: appointment.modelData.status
                        }
                    }
                }
            }
        }
    }
    PullToRefresh {
        flickable: appointmentList
        onRefresh: root.portal.refresh()
    }
}

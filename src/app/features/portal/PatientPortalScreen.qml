pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sanvira

// The patient portal, opened from the personal link: a title bar without a way back, the tabs
// "Citas", "Historial" (only when the link shows the history) and "Solicitar", the clinic's teal
// band and the chosen tab's content; the error view instead when the view cannot be shown.
Rectangle {
    id: screen

    // The link's access token ("" when the link has none).
    property string token

    readonly property bool narrow: width < 600
    // The content keeps a readable width on wide windows.
    readonly property real side: Math.max(narrow ? 12 : 24, (width - 760) / 2)

    color: Theme.page

    PatientPortalScreenState {
        id: portal
        token: screen.token
    }

    Rectangle {
        id: bar
        objectName: "portalTitleBar"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: 64
        color: Theme.surface

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: screen.narrow ? 16 : 24
            anchors.rightMargin: 12
            spacing: 8
            AppText {
                objectName: "portalTitle"
                Layout.fillWidth: true
                text: portal.title
                font: Theme.titleLarge
                color: Theme.text
                elide: Text.ElideRight
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            IconButton {
                objectName: "portalRefresh"
                iconName: "refresh"
                iconColor: Theme.primary
                tooltip: portal.refreshText
                onClicked: portal.refresh()
            }
        }
        AppDivider {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
        }
    }

    TabBar {
        id: tabs
        objectName: "portalTabs"
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        visible: portal.showsTabs
        height: visible ? 56 : 0
        contentHeight: 56
        currentIndex: portal.tabIndex
        onCurrentIndexChanged: portal.tabIndex = currentIndex
        Accessible.name: "Secciones del portal"
        background: Rectangle {
            color: Theme.surface
            AppDivider {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
            }
        }

        Repeater {
            model: portal.tabs

            delegate: TabButton {
                id: tab
                required property var modelData
                required property int index
                readonly property bool current: TabBar.tabBar !== null && TabBar.index === TabBar.tabBar.currentIndex

                objectName: "portalTab_" + index
                text: modelData.label
                height: 56
                Accessible.name: text

                contentItem: Item {
                    Row {
                        anchors.centerIn: parent
                        spacing: 8
                        AppIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: tab.modelData.icon
                            size: 20
                            color: tab.current ? Theme.primary : Theme.textSecondary
                        }
                        AppText {
                            anchors.verticalCenter: parent.verticalCenter
                            text: tab.text
                            font: Theme.labelLarge
                            color: tab.current ? Theme.primary : Theme.textSecondary
                        }
                    }
                }
                background: Item {
                    Rectangle {
                        anchors.fill: parent
                        color: tab.down ? Theme.pressedOverlay : tab.hovered ? Theme.hoverOverlay : "transparent"
                    }
                    Rectangle {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        height: 3
                        color: Theme.primary
                        visible: tab.current
                    }
                    Rectangle {
                        anchors.fill: parent
                        color: "transparent"
                        border.width: tab.visualFocus ? 2 : 0
                        border.color: Theme.accent
                    }
                }
            }
        }
    }

    Item {
        id: body
        anchors.top: tabs.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        LoadingIndicator {
            anchors.fill: parent
            visible: portal.body === "loading"
        }

        // Error view: a broken link, the text, and "Reintentar" when the link has a token.
        ColumnLayout {
            objectName: "portalError"
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 480)
            visible: portal.body === "error"
            spacing: 16
            AppIcon {
                Layout.alignment: Qt.AlignHCenter
                name: "link_off"
                size: 48
                color: Theme.textSecondary
            }
            AppText {
                objectName: "portalErrorText"
                Layout.fillWidth: true
                text: portal.errorText
                font: Theme.bodyLarge
                color: Theme.text
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }
            FilledButton {
                objectName: "portalRetry"
                Layout.alignment: Qt.AlignHCenter
                visible: portal.offersRetry
                text: portal.retryText
                onClicked: portal.refresh()
            }
        }
    }

    // The content; the request form in it is a new one after every reload that showed the
    // indicator (the state makes it), so it starts empty then.
    Item {
        anchors.fill: body
        visible: portal.body === "content"

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            // The clinic's band: logo, patient, clinic, doctor and tagline.
            Rectangle {
                objectName: "portalHeader"
                Layout.fillWidth: true
                implicitHeight: headerRow.implicitHeight + 32
                color: Theme.patientBand
                Accessible.role: Accessible.Grouping
                Accessible.name: portal.patientName + ", " + portal.clinicName

                RowLayout {
                    id: headerRow
                    x: screen.side
                    y: 16
                    width: parent.width - 2 * screen.side
                    spacing: 14
                    AppLogo {
                        Layout.alignment: Qt.AlignTop
                        size: 40
                        radius: 10
                        logoUrl: portal.logoUrl
                        logoData: portal.logoData
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        AppText {
                            objectName: "portalPatientName"
                            Layout.fillWidth: true
                            text: portal.patientName
                            font.family: Theme.fontFamily
                            font.pixelSize: 16
                            font.weight: Font.Bold
                            color: Theme.textOnPrimary
                            wrapMode: Text.Wrap
                        }
                        AppText {
                            Layout.fillWidth: true
                            text: portal.clinicName
                            font.family: Theme.fontFamily
                            font.pixelSize: 12
                            color: Theme.tint(Theme.textOnPrimary, 0.7)
                            wrapMode: Text.Wrap
                        }
                        AppText {
                            Layout.fillWidth: true
                            visible: text.length > 0
                            text: portal.doctorLine
                            font.family: Theme.fontFamily
                            font.pixelSize: 11
                            color: Theme.tint(Theme.textOnPrimary, 0.6)
                            wrapMode: Text.Wrap
                        }
                        AppText {
                            Layout.fillWidth: true
                            visible: text.length > 0
                            text: portal.tagline
                            font.family: Theme.fontFamily
                            font.pixelSize: 11
                            color: Theme.tint(Theme.textOnPrimary, 0.54)
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }

            StackLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                currentIndex: portal.tab

                // "Citas"
                Item {
                    AppText {
                        objectName: "portalNoAppointments"
                        anchors.centerIn: parent
                        width: Math.min(parent.width - 48, 480)
                        visible: portal.appointments.length === 0
                        text: portal.noAppointmentsText
                        font: Theme.bodyLarge
                        color: Theme.textSecondary
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Flickable {
                        id: appointmentList
                        objectName: "portalAppointments"
                        anchors.fill: parent
                        contentWidth: width
                        contentHeight: appointmentColumn.implicitHeight + 40
                        clip: true
                        Accessible.role: Accessible.List
                        Accessible.name: portal.tabLabels[0]
                        ScrollBar.vertical: ScrollBar {}

                        Column {
                            id: appointmentColumn
                            x: screen.side
                            y: 20
                            width: appointmentList.width - 2 * screen.side
                            spacing: 10

                            Repeater {
                                model: portal.appointments

                                delegate: ModernCard {
                                    id: appointment
                                    required property var modelData
                                    required property int index
                                    objectName: "portalAppointment_" + index
                                    width: appointmentColumn.width
                                    padding: 16
                                    Accessible.name: modelData.title + ", " + modelData.subtitle + ", " + modelData.status

                                    contentItem: RowLayout {
                                        spacing: 14
                                        Rectangle {
                                            implicitWidth: 40
                                            implicitHeight: 40
                                            radius: 20
                                            color: Theme.tint(Theme.patientAccent, 0.15)
                                            AppIcon {
                                                anchors.centerIn: parent
                                                name: "calendar"
                                                size: 20
                                                color: Theme.patientAccent
                                            }
                                        }
                                        ColumnLayout {
                                            Layout.fillWidth: true
                                            spacing: 2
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
                        onRefresh: portal.refresh()
                    }
                }

                // "Historial"
                Item {
                    AppText {
                        objectName: "portalNoRecords"
                        anchors.centerIn: parent
                        width: Math.min(parent.width - 48, 480)
                        visible: portal.records.length === 0
                        text: portal.noRecordsText
                        font: Theme.bodyLarge
                        color: Theme.textSecondary
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Flickable {
                        id: recordList
                        objectName: "portalRecords"
                        anchors.fill: parent
                        contentWidth: width
                        contentHeight: recordColumn.implicitHeight + 40
                        clip: true
                        Accessible.role: Accessible.List
                        Accessible.name: portal.tabLabels[1]
                        ScrollBar.vertical: ScrollBar {}

                        Column {
                            id: recordColumn
                            x: screen.side
                            y: 20
                            width: recordList.width - 2 * screen.side
                            spacing: 10

                            Repeater {
                                model: portal.records

                                delegate: ModernCard {
                                    id: record
                                    required property var modelData
                                    required property int index
                                    objectName: "portalRecord_" + index
                                    width: recordColumn.width
                                    padding: 16
                                    Accessible.name: modelData.date + (modelData.diagnosis.length > 0 ? ", " + modelData.diagnosis : "")

                                    contentItem: ColumnLayout {
                                        spacing: 0
                                        RowLayout {
                                            Layout.fillWidth: true
                                            Layout.bottomMargin: 6
                                            spacing: 8
                                            AppText {
                                                Layout.fillWidth: true
                                                text: record.modelData.date
                                                font.family: Theme.fontFamily
                                                font.pixelSize: 15
                                                font.weight: Font.DemiBold
                                                color: Theme.patientAccent
                                                elide: Text.ElideRight
                                            }
                                            TextButton {
                                                objectName: "portalPdf_" + record.index
                                                visible: record.modelData.offersPrescription
                                                text: portal.prescriptionText
                                                leftPadding: 8
                                                onClicked: portal.downloadPdf(record.index)
                                                contentItem: Row {
                                                    spacing: 6
                                                    AppIcon {
                                                        anchors.verticalCenter: parent.verticalCenter
                                                        name: "pdf"
                                                        size: 18
                                                        color: Theme.primary
                                                    }
                                                    AppText {
                                                        anchors.verticalCenter: parent.verticalCenter
                                                        text: portal.prescriptionText
                                                        font.family: Theme.fontFamily
                                                        font.pixelSize: 14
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
                                                Layout.bottomMargin: 8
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
                        onRefresh: portal.refresh()
                    }
                }

                // "Solicitar"
                Item {
                    AppText {
                        objectName: "portalRequestsDisabled"
                        anchors.centerIn: parent
                        width: Math.min(parent.width - 48, 480)
                        visible: !portal.offersRequests
                        text: portal.requestsDisabledText
                        font: Theme.bodyLarge
                        color: Theme.textSecondary
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    PortalBookingForm {
                        objectName: "portalBookingForm"
                        anchors.fill: parent
                        visible: portal.offersRequests
                        form: portal.bookingForm
                        side: screen.side
                    }
                }
            }
        }
    }
}

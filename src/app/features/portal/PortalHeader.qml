import QtQuick
import QtQuick.Layouts
import Sanvira

// The clinic's band at the top of the portal: logo, patient, clinic, doctor and tagline.
Rectangle {
    id: root

    // The screen's state (the one state of the portal).
    property PatientPortalScreenState portal
    // The margin on each side of the content.
    property real side: Theme.spacingL

    objectName: "portalHeader"
    implicitHeight: headerRow.implicitHeight + 32
    color: Theme.patientBand
    Accessible.role: Accessible.Grouping
    Accessible.name: root.portal ? root.portal.patientName + ", " + root.portal.clinicName : ""

    RowLayout {
        id: headerRow
        x: root.side
        y: Theme.spacingL
        width: parent.width - 2 * root.side
        spacing: Theme.spacingMPlus
        AppLogo {
            Layout.alignment: Qt.AlignTop
            size: 40
            radius: Theme.radiusSPlus
            logoUrl: root.portal ? root.portal.logoUrl : ""
            logoData: root.portal ? root.portal.logoData : ""
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: Theme.spacingXxs
            AppText {
                objectName: "portalPatientName"
                Layout.fillWidth: true
                text: root.portal ? root.portal.patientName : ""
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSizeTitle
                font.weight: Font.Bold
                color: Theme.textOnPrimary
                wrapMode: Text.Wrap
            }
            AppText {
                Layout.fillWidth: true
                text: root.portal ? root.portal.clinicName : ""
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSizeSmall
                color: Theme.textOnPrimarySecondary
                wrapMode: Text.Wrap
            }
            AppText {
                Layout.fillWidth: true
                visible: text.length > 0
                text: root.portal ? root.portal.doctorLine : ""
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSizeCaption
                color: Theme.textOnPrimaryMuted
                wrapMode: Text.Wrap
            }
            AppText {
                Layout.fillWidth: true
                visible: text.length > 0
                text: root.portal ? root.portal.tagline : ""
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSizeCaption
                color: Theme.textOnPrimaryMuted
                wrapMode: Text.Wrap
            }
        }
    }
}

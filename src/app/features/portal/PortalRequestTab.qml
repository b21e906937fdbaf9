pragma ComponentBehavior: Bound
import QtQuick
import Sanvira

// The portal's "Solicitar": the request form, or why the clinic takes no requests here.
Item {
    id: root

    // The screen's state (the one state of the portal).
    property PatientPortalScreenState portal
    // The margin on each side of the content.
    property real side: Theme.spacingL

    EmptyState {
        objectName: "portalRequestsDisabled"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 480)
        visible: root.portal !== null && !root.portal.offersRequests
        text: root.portal ? root.portal.requestsDisabledText : ""
    }
    PortalBookingForm {
        objectName: "portalBookingForm"
        anchors.fill: parent
        visible: root.portal !== null && root.portal.offersRequests
        form: root.portal ? root.portal.bookingForm : null
        side: root.side
    }
}

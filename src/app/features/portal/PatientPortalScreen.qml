pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Sanvira

// The patient portal, opened from the personal link: a title bar without a way back, the tabs
// "Citas", "Historial" (only when the link shows the history) and "Solicitar", the clinic's teal
// band and the chosen tab's content; the error view instead when the view cannot be shown.
Rectangle {
    id: screen

    // The link's access token ("" when the link has none).
    property string token

    readonly property int margin: Theme.pageMargin(width)
    readonly property bool narrow: width < Theme.compactBreakpoint
    // The content keeps a readable width on wide windows.
    readonly property real side: Math.max(narrow ? Theme.spacingM : margin, (width - 760) / 2)

    color: Theme.page

    PatientPortalScreenState {
        id: portalState
        token: screen.token
    }

    PageTitleBar {
        id: bar
        objectName: "portalTitleBar"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        title: portalState.title
        titleName: "portalTitle"
        margin: screen.margin

        IconButton {
            objectName: "portalRefresh"
            iconName: "refresh"
            iconColor: Theme.primary
            tooltip: "Actualizar"
            onClicked: portalState.refresh()
        }
    }

    PortalTabBar {
        id: tabs
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        portal: portalState
    }

    Item {
        id: body
        anchors.top: tabs.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        LoadingIndicator {
            anchors.fill: parent
            visible: portalState.body === "loading"
        }

        // Error view: a broken link, the text, and "Reintentar" when the link has a token.
        ErrorView {
            objectName: "portalError"
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 480)
            visible: portalState.body === "error"
            iconName: "link_off"
            text: portalState.errorText
            textName: "portalErrorText"
            retryName: "portalRetry"
            offersRetry: portalState.offersRetry
            onRetry: portalState.refresh()
        }
    }

    // The content; the request form in it is a new one after every reload that showed the
    // indicator (the state makes it), so it starts empty then.
    Item {
        anchors.fill: body
        visible: portalState.body === "content"

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            PortalHeader {
                Layout.fillWidth: true
                portal: portalState
                side: screen.side
            }

            StackLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                currentIndex: portalState.tab

                PortalAppointmentsTab {
                    portal: portalState
                    side: screen.side
                }

                PortalHistoryTab {
                    portal: portalState
                    side: screen.side
                }

                PortalRequestTab {
                    portal: portalState
                    side: screen.side
                }
            }
        }
    }
}

import QtQuick
import QtQuick.Controls.Basic
import Sanvira

// The root component: the window titled "Sanvira" in the theme and the Peruvian locale, showing the
// router's page (a neutral page while the session is being restored) under the Ui's layer.
ApplicationWindow {
    id: window

    readonly property Router router: AppProviders.router
    readonly property string pageKey: router.waiting ? "waiting" : router.pageKey
    property bool firstPageShown: false
    // The route of the routed page in place ("" while the neutral page shows); a page may be in
    // place before anyone connects to pageShown, when the restoration ends while this loads.
    property string shownRoute: ""

    // A routed page (not the neutral one) is in place.
    signal pageShown(string route)

    title: "Sanvira"
    width: 1280
    height: 800
    minimumWidth: 360
    minimumHeight: 560
    visible: false
    color: Theme.page
    font.family: Theme.fontFamily
    font.pixelSize: Theme.fontSizeBody

    // The page of each route, loaded when first shown (so start-up compiles only what it shows).
    readonly property var pages: ({
        "waiting": "pages/RestoringPage.qml",
        "login": "features/auth/LoginScreen.qml",
        "register": "features/auth/RegisterScreen.qml",
        "dashboard": "features/dashboard/DashboardShell.qml",
        "portal": "features/portal/PatientPortalScreen.qml",
        "booking": "features/booking/PublicBookingScreen.qml",
        "notFound": "pages/NotFoundPage.qml"
    })

    function showPage() {
        const route = pageKey === "waiting" ? "waiting" : router.route
        const file = pages[route] ? pages[route] : pages["notFound"]
        // The public pages take their parameter from the address.
        const properties = route === "portal" ? { "token": router.token }
                         : route === "booking" ? { "slug": router.slug } : {}
        page.source = ""
        page.setSource("qrc:/qt/qml/Sanvira/" + file, properties)
    }

    // Each new page key builds its page afresh; the same key keeps the page.
    onPageKeyChanged: showPage()
    Component.onCompleted: showPage()

    Loader {
        id: page
        objectName: "page"
        anchors.fill: parent
        focus: true
        // Under an open page nothing of the route's page may take the focus or be announced.
        visible: !uiHost.pageShown
        onLoaded: {
            if (window.pageKey !== "waiting") {
                window.shownRoute = window.router.route
                window.pageShown(window.router.route)
            }
        }
    }

    UiHost {
        id: uiHost
        objectName: "uiHost"
        anchors.fill: parent
    }
}

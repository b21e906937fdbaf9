pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Sanvira

// The portal's tabs ("Citas", "Historial" when the link shows the history, "Solicitar"): icon and
// label, the current one underlined in the brand's colour. Hidden when there is one tab only.
TabBar {
    id: root

    // The screen's state (the one state of the portal).
    property PatientPortalScreenState portal

    objectName: "portalTabs"
    visible: root.portal !== null && root.portal.showsTabs
    height: visible ? 56 : 0
    contentHeight: 56
    currentIndex: root.portal ? root.portal.tabIndex : 0
    onCurrentIndexChanged: if (root.portal) root.portal.tabIndex = currentIndex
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
        model: root.portal ? root.portal.tabs : []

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
                    spacing: Theme.spacingS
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

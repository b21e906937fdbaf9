import QtQuick
import QtQuick.Layouts
import Sanvira

// "/": the signed-in workspace. Wide (from 900): side navigation, header with the section's title
// and sign-out, the section's screen. Narrow: brand bar (opens the section menu), title strip,
// the section's screen. The section's screen is one item in both layouts, so resizing keeps it.
Rectangle {
    id: root

    readonly property bool wide: shell.isWide(width)
    property bool opened: false

    color: Theme.page

    DashboardShellState {
        id: shell
    }

    // Opening happens once the first frame is on screen.
    Connections {
        target: root.Window.window
        enabled: !root.opened
        function onFrameSwapped() {
            if (!root.opened) {
                root.opened = true
                shell.open()
            }
        }
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        AppSidebar {
            id: sidebar
            objectName: "sidebar"
            Layout.fillHeight: true
            Layout.preferredWidth: 260
            visible: root.wide
            shell: shell
            z: 2
            // The soft shadow it casts to the right, over the page.
            Rectangle {
                x: parent.width
                width: 14
                height: parent.height
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0.0; color: Theme.shade }
                    GradientStop { position: 1.0; color: "transparent" }
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            NarrowBrandBar {
                objectName: "brandBar"
                Layout.fillWidth: true
                visible: !root.wide
                shell: shell
            }

            Rectangle {
                objectName: "headerStrip"
                Layout.fillWidth: true
                implicitHeight: root.wide ? 68 : 48
                color: Theme.surface

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: root.wide ? Theme.spacingXxlPlus : Theme.spacingL
                    anchors.rightMargin: Theme.spacingL
                    AppText {
                        objectName: "sectionTitle"
                        Layout.fillWidth: true
                        text: shell.sectionTitle
                        font: root.wide ? Theme.titleLarge : Theme.titleMedium
                        color: Theme.primary
                        elide: Text.ElideRight
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                    IconButton {
                        objectName: "signOutButton"
                        visible: root.wide
                        iconName: "logout"
                        iconColor: Theme.primary
                        tooltip: "Cerrar sesión"
                        onClicked: shell.signOut()
                    }
                }
                AppDivider {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                }
            }

            // The section's screen, by the file the section table names (an empty page while the
            // section has none). A new section builds its screen anew (also when coming back to one).
            Loader {
                id: sectionLoader
                objectName: "sectionLoader"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Connections {
                    target: shell
                    function onSelectionChanged() {
                        sectionLoader.source = ""
                        sectionLoader.source = shell.sectionSource
                    }
                }
                Component.onCompleted: source = shell.sectionSource
            }
        }
    }
}

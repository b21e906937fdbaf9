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

    // The section screens by key; sections without one show an empty page under their title.
    Component {
        id: placeholder
        SectionPlaceholder {}
    }
    // Each section's screen joins this map as it arrives: "home", "agenda", "pacientes", "historia",
    // "caja", "facturacion", "clinica", "ajustes".
    readonly property var screens: ({ "home": homeScreen, "agenda": agendaScreen, "pacientes": pacientesScreen })
    Component { id: homeScreen; HomeScreen {} }
    Component { id: agendaScreen; AgendaScreen {} }
    Component { id: pacientesScreen; PacientesScreen {} }
    function screenFor(key: string): Component {
        const screen = screens[key]
        return screen ? screen : placeholder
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
                    GradientStop { position: 0.0; color: Qt.rgba(0, 0, 0, 0.10) }
                    GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0) }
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
                    anchors.leftMargin: root.wide ? 28 : 16
                    anchors.rightMargin: root.wide ? 16 : 16
                    Text {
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
                        tooltip: shell.signOutText
                        onClicked: shell.signOut()
                    }
                }
                AppDivider {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                }
            }

            Loader {
                id: sectionLoader
                objectName: "sectionLoader"
                Layout.fillWidth: true
                Layout.fillHeight: true
                // A new section builds its screen anew (also when coming back to one).
                Connections {
                    target: shell
                    function onSelectionChanged() {
                        sectionLoader.sourceComponent = null
                        sectionLoader.sourceComponent = root.screenFor(shell.sectionKey)
                    }
                }
                Component.onCompleted: sourceComponent = root.screenFor(shell.sectionKey)
            }
        }
    }
}

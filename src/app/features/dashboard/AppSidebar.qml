import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Shapes
import Sanvira

// The side navigation of the wide workspace: the clinic's branding, the reception badge, one
// entry per section the user may see, and the product line at the bottom.
Item {
    id: sidebar

    required property DashboardShellState shell

    implicitWidth: 260
    Accessible.role: Accessible.Pane
    Accessible.name: shell.navigationText

    // Diagonal gradient from the top left.
    Shape {
        anchors.fill: parent
        ShapePath {
            strokeWidth: -1
            fillGradient: LinearGradient {
                x1: 0
                y1: 0
                x2: sidebar.width
                y2: sidebar.height
                GradientStop { position: 0.0; color: Theme.primaryDark }
                GradientStop { position: 0.5; color: Theme.primary }
                GradientStop { position: 1.0; color: Theme.teal }
            }
            startX: 0
            startY: 0
            PathLine { x: sidebar.width; y: 0 }
            PathLine { x: sidebar.width; y: sidebar.height }
            PathLine { x: 0; y: sidebar.height }
            PathLine { x: 0; y: 0 }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: 24
        anchors.bottomMargin: 16
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            spacing: 12

            Rectangle {
                Layout.alignment: Qt.AlignTop
                implicitWidth: 56
                implicitHeight: 56
                radius: 14
                color: Theme.tint(Theme.textOnPrimary, 0.08)
                border.width: 1
                border.color: Theme.tint(Theme.textOnPrimary, 0.24)
                AppLogo {
                    anchors.centerIn: parent
                    size: 48
                    radius: 12
                    logoUrl: sidebar.shell.logoUrl
                    logoData: sidebar.shell.logoData
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                spacing: 2
                AppText {
                    objectName: "clinicName"
                    Layout.fillWidth: true
                    text: sidebar.shell.displayName
                    color: Theme.textOnPrimary
                    font.family: Theme.fontFamily
                    font.pixelSize: 17
                    font.weight: Font.Bold
                    font.letterSpacing: -0.3
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                AppText {
                    Layout.fillWidth: true
                    text: sidebar.shell.tagline
                    color: Theme.tint(Theme.textOnPrimary, 0.75)
                    font.family: Theme.fontFamily
                    font.pixelSize: 11
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }

        Rectangle {
            objectName: "receptionBadge"
            Layout.leftMargin: 20
            Layout.topMargin: 14
            visible: sidebar.shell.showReceptionBadge
            implicitWidth: badgeText.implicitWidth + 20
            implicitHeight: badgeText.implicitHeight + 8
            radius: 8
            color: Theme.tint(Theme.indigo, 0.35)
            Accessible.role: Accessible.StaticText
            Accessible.name: badgeText.text
            AppText {
                id: badgeText
                anchors.centerIn: parent
                text: sidebar.shell.receptionBadgeText
                color: Theme.textOnPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 11
                font.weight: Font.DemiBold
            }
        }

        ListView {
            id: list
            objectName: "navigationList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: 22
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            clip: true
            spacing: 4
            boundsBehavior: Flickable.StopAtBounds
            model: sidebar.shell.sections
            activeFocusOnTab: false
            Accessible.role: Accessible.PageTabList
            Accessible.name: sidebar.shell.navigationText
            ScrollBar.vertical: AppScrollBar { policy: ScrollBar.AsNeeded }
            delegate: NavTile {
                required property int section
                required property string label
                required iconName
                required selected
                width: ListView.view.width
                text: label
                onClicked: ListView.view.model.activate(section)
            }
        }

        AppText {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            text: sidebar.shell.footerText
            color: Theme.tint(Theme.textOnPrimary, 0.45)
            font.family: Theme.fontFamily
            font.pixelSize: 10
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}

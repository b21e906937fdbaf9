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
    Accessible.name: "Secciones"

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
        anchors.topMargin: Theme.spacingXxl
        anchors.bottomMargin: Theme.spacingL
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: Theme.spacingXl
            Layout.rightMargin: Theme.spacingXl
            spacing: Theme.spacingM

            Rectangle {
                Layout.alignment: Qt.AlignTop
                implicitWidth: 56
                implicitHeight: 56
                radius: Theme.radiusMPlus
                color: Theme.inverseFaint
                border.width: 1
                border.color: Theme.inverseBorder
                AppLogo {
                    anchors.centerIn: parent
                    size: 48
                    radius: Theme.radiusM
                    logoUrl: sidebar.shell.logoUrl
                    logoData: sidebar.shell.logoData
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                spacing: Theme.spacingXxs
                AppText {
                    objectName: "clinicName"
                    Layout.fillWidth: true
                    text: sidebar.shell.displayName
                    color: Theme.textOnPrimary
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSizeSubheading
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
                    color: Theme.textOnPrimarySecondary
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSizeCaption
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }

        Rectangle {
            objectName: "receptionBadge"
            Layout.leftMargin: Theme.spacingXl
            Layout.topMargin: Theme.spacingMPlus
            visible: sidebar.shell.showReceptionBadge
            implicitWidth: badgeText.implicitWidth + 20
            implicitHeight: badgeText.implicitHeight + 8
            radius: Theme.radiusS
            color: Theme.badgeFill
            Accessible.role: Accessible.StaticText
            Accessible.name: badgeText.text
            AppText {
                id: badgeText
                anchors.centerIn: parent
                text: "Vista recepción"
                color: Theme.textOnPrimary
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSizeCaption
                font.weight: Font.DemiBold
            }
        }

        ListView {
            id: list
            objectName: "navigationList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: 22
            Layout.leftMargin: Theme.spacingM
            Layout.rightMargin: Theme.spacingM
            clip: true
            spacing: Theme.spacingXs
            boundsBehavior: Flickable.StopAtBounds
            model: sidebar.shell.sections
            activeFocusOnTab: false
            Accessible.role: Accessible.PageTabList
            Accessible.name: "Secciones"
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
            Layout.topMargin: Theme.spacingS
            text: "Sanvira · Perú"
            color: Theme.textOnPrimaryFaint
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSizeMicro
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}

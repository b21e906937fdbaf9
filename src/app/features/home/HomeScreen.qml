pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sanvira

// The workspace section "Inicio": the clinic's name, the next appointment, the figures of the
// day and the month, and the links to the other builds of the product.
Item {
    id: screen

    readonly property int margin: Theme.pageMargin(width)

    HomeScreenState {
        id: home
    }

    LoadingIndicator {
        anchors.fill: parent
        visible: home.loading
    }

    Flickable {
        id: flick
        objectName: "homeContent"
        anchors.fill: parent
        visible: !home.loading
        contentWidth: width
        contentHeight: column.implicitHeight + 32
        clip: true
        ScrollBar.vertical: AppScrollBar {}

        ColumnLayout {
            id: column
            width: flick.width
            spacing: Theme.spacingL

            ModernPageHeader {
                Layout.fillWidth: true
                // Its own side padding is 24: line it up with the cards below.
                Layout.leftMargin: screen.margin - 24
                Layout.rightMargin: screen.margin - 24
                title: home.title
                subtitle: "Consultorio digital · Perú"
            }

            GradientCard {
                objectName: "heroCard"
                Layout.fillWidth: true
                Layout.leftMargin: screen.margin
                Layout.rightMargin: screen.margin
                Accessible.name: "Agenda + pacientes + historial" + ". " + home.nextAppointment

                contentItem: RowLayout {
                    spacing: Theme.spacingL
                    Rectangle {
                        Layout.alignment: Qt.AlignVCenter
                        implicitWidth: 48
                        implicitHeight: 48
                        radius: Theme.radiusMPlus
                        color: Theme.inverseSoft
                        AppIcon {
                            anchors.centerIn: parent
                            name: "bolt"
                            size: 26
                            color: Theme.textOnPrimary
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: Theme.spacingXs
                        AppText {
                            Layout.fillWidth: true
                            text: "Agenda + pacientes + historial"
                            wrapMode: Text.Wrap
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontSizeSubheading
                            font.weight: Font.Bold
                            color: Theme.textOnPrimary
                        }
                        AppText {
                            objectName: "nextAppointment"
                            Layout.fillWidth: true
                            text: home.nextAppointment
                            wrapMode: Text.Wrap
                            font: Theme.bodyMedium
                            color: Theme.textOnPrimaryBody
                        }
                    }
                }
            }

            Grid {
                id: grid
                objectName: "figureGrid"
                readonly property real available: screen.width - 2 * screen.margin
                readonly property int cellWidth: Math.floor((available - (columns - 1) * spacing) / columns)
                readonly property int cellHeight: Math.round(cellWidth / home.aspectRatioFor(columns))
                Layout.leftMargin: screen.margin
                Layout.preferredWidth: available
                columns: home.columnsFor(available)
                spacing: Theme.spacingL
                Accessible.role: Accessible.Grouping
                Accessible.name: "Resumen"

                Repeater {
                    model: home.figures
                    delegate: StatCard {
                        required property var modelData
                        required property int index
                        width: grid.cellWidth
                        height: grid.cellHeight
                        value: modelData.value
                        label: modelData.label
                        iconName: modelData.icon
                        accent: Theme.figureAccent(index)
                    }
                }
            }

            ModernCard {
                objectName: "todayCard"
                Layout.fillWidth: true
                Layout.leftMargin: screen.margin
                Layout.rightMargin: screen.margin
                Accessible.name: home.appointmentsTodayLine

                contentItem: RowLayout {
                    spacing: Theme.spacingMPlus
                    AppIcon {
                        name: "calendar_check"
                        size: 24
                        color: Theme.accent
                    }
                    AppText {
                        Layout.fillWidth: true
                        text: home.appointmentsTodayLine
                        font: Theme.titleMedium
                        color: Theme.text
                        elide: Text.ElideRight
                    }
                }
            }

            ModernCard {
                objectName: "devicesCard"
                Layout.fillWidth: true
                Layout.leftMargin: screen.margin
                Layout.rightMargin: screen.margin
                Accessible.name: "Sanvira en todos tus dispositivos"

                contentItem: ColumnLayout {
                    spacing: Theme.spacingMPlus
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: Theme.spacingM
                        AppIcon {
                            name: "verified"
                            size: 24
                            color: Theme.primary
                        }
                        AppText {
                            Layout.fillWidth: true
                            text: "Sanvira en todos tus dispositivos"
                            wrapMode: Text.Wrap
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontSizeTitle
                            font.weight: Font.Bold
                            color: Theme.text
                            Accessible.role: Accessible.Heading
                            Accessible.name: text
                        }
                    }
                    Flow {
                        Layout.fillWidth: true
                        spacing: Theme.spacingSPlus
                        Repeater {
                            model: home.chips
                            delegate: DownloadChip {
                                required property var modelData
                                required property int index
                                objectName: "downloadChip_" + index
                                text: modelData.label
                                iconName: modelData.icon
                                onClicked: home.openChip(index)
                            }
                        }
                    }
                }
            }
        }
    }

    PullToRefresh {
        flickable: flick
        onRefresh: home.refresh()
    }
}

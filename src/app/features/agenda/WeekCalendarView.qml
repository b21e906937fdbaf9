pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sanvira

// The week strip: previous week, the month of the week's Monday, "Hoy", next week; below, the
// seven days from Monday with their appointment counts. The selected day is filled with the dark
// brand teal, today is tinted.
ModernCard {
    id: strip

    property string title
    // [{weekday, dayOfMonth, count, selected, today, iso}], Monday first.
    property var days: []
    property string todayText
    property string previousText
    property string nextText
    signal dayChosen(int index)
    signal previousWeek()
    signal nextWeek()
    signal today()

    padding: Theme.spacingM
    Accessible.name: title

    contentItem: ColumnLayout {
        spacing: Theme.spacingSPlus

        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.spacingXs
            IconButton {
                objectName: "previousWeek"
                iconName: "chevron_left"
                iconColor: Theme.primary
                tooltip: strip.previousText
                onClicked: strip.previousWeek()
            }
            AppText {
                objectName: "weekTitle"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: strip.title
                font: Theme.titleMedium
                color: Theme.text
                elide: Text.ElideRight
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            TextButton {
                objectName: "todayButton"
                text: strip.todayText
                strong: true
                onClicked: strip.today()
            }
            IconButton {
                objectName: "nextWeek"
                iconName: "chevron_right"
                iconColor: Theme.primary
                tooltip: strip.nextText
                onClicked: strip.nextWeek()
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.spacingXsPlus
            Repeater {
                model: strip.days
                delegate: DayCell {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    onClicked: strip.dayChosen(index)
                }
            }
        }
    }

    // One day: weekday, day of month and the appointment count; selected, today and focus tinted.
    component DayCell: AbstractButton {
        id: cell
        required property var modelData
        required property int index
        readonly property bool selected: modelData.selected
        objectName: "dayCell_" + index
        implicitHeight: 78
        hoverEnabled: true
        focusPolicy: Qt.StrongFocus
        checkable: false
        Accessible.role: Accessible.Button
        Accessible.name: modelData.weekday + " " + modelData.dayOfMonth
                         + (modelData.count > 0 ? ", " + modelData.count + (modelData.count === 1 ? " cita" : " citas") : "")
        Accessible.checkable: true
        Accessible.checked: selected

        background: Rectangle {
            radius: Theme.radiusM
            color: cell.selected ? Theme.primary
                                 : cell.modelData.today ? Theme.accentSoft
                                                        : cell.hovered ? Theme.hoverOverlay : "transparent"
            border.width: cell.visualFocus ? 2 : 0
            border.color: Theme.accent
        }
        contentItem: Item {
            Column {
                anchors.centerIn: parent
                spacing: Theme.spacingXxs
                AppText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: cell.modelData.weekday
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSizeCaption
                    font.weight: Font.DemiBold
                    font.letterSpacing: 0.4
                    color: cell.selected ? Theme.textOnPrimary : Theme.textSecondary
                }
                AppText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: cell.modelData.dayOfMonth
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSizeTitleLarge
                    font.weight: Font.Bold
                    color: cell.selected ? Theme.textOnPrimary : Theme.text
                }
                CountBadge {
                    anchors.horizontalCenter: parent.horizontalCenter
                    count: cell.modelData.count
                    selected: cell.selected
                }
            }
        }
    }

    // The count in a pill; its row keeps its place when there is nothing to count.
    component CountBadge: Item {
        id: slot
        property int count: 0
        property bool selected: false
        width: badge.width
        height: 18
        Rectangle {
            id: badge
            visible: slot.count > 0
            anchors.centerIn: parent
            width: Math.max(18, badgeText.implicitWidth + 10)
            height: 18
            radius: height / 2
            color: slot.selected ? Theme.textOnPrimary : Theme.accent
            AppText {
                id: badgeText
                anchors.centerIn: parent
                text: slot.count
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSizeCaption
                font.weight: Font.Bold
                color: slot.selected ? Theme.primary : Theme.textOnPrimary
            }
        }
    }
}

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sanvira

// The calendar's content: the chosen day, the month with its arrows, the weekdays from Monday and
// six weeks of days (those of other months dimmed, days out of range disabled).
ColumnLayout {
    id: body

    property DatePickerState picker: null

    spacing: Theme.spacingS

    AppText {
        Layout.fillWidth: true
        text: body.picker ? body.picker.selectedText : ""
        font: Theme.titleLarge
        color: Theme.primary
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    AppDivider { Layout.fillWidth: true }
    RowLayout {
        Layout.fillWidth: true
        IconButton {
            iconName: "chevron_left"
            tooltip: "Mes anterior"
            enabled: body.picker ? body.picker.canGoPrevious : false
            onClicked: body.picker.previousMonth()
        }
        AppText {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: body.picker ? body.picker.monthTitle : ""
            font: Theme.labelLarge
            color: Theme.text
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        IconButton {
            iconName: "chevron_right"
            tooltip: "Mes siguiente"
            enabled: body.picker ? body.picker.canGoNext : false
            onClicked: body.picker.nextMonth()
        }
    }
    Row {
        Layout.fillWidth: true
        Repeater {
            model: body.picker ? body.picker.weekdays : []
            delegate: AppText {
                required property string modelData
                width: (parent as Row).width / 7
                text: modelData
                horizontalAlignment: Text.AlignHCenter
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSizeSmall
                font.weight: Font.DemiBold
                color: Theme.textSecondary
                Accessible.ignored: true
            }
        }
    }
    GridView {
        id: grid
        Layout.fillWidth: true
        Layout.preferredHeight: cellHeight * 6
        cellWidth: width / 7
        cellHeight: 42
        interactive: false
        model: body.picker ? body.picker.days : null
        Accessible.role: Accessible.Table
        Accessible.name: body.picker ? body.picker.monthTitle : ""
        delegate: AbstractButton {
            id: cell
            required property int index
            required property int day
            required property bool inMonth
            required property bool selectable
            required property bool selected
            required property bool today
            required property string accessibleName
            width: (GridView.view as GridView).cellWidth
            height: (GridView.view as GridView).cellHeight
            enabled: selectable
            hoverEnabled: true
            text: String(day)
            Accessible.role: Accessible.Button
            Accessible.name: accessibleName
            Accessible.selected: selected
            Accessible.onPressAction: if (enabled) clicked()
            onClicked: GridView.view.model.choose(index)
            background: Rectangle {
                anchors.centerIn: parent
                width: 36
                height: 36
                radius: height / 2
                color: cell.selected && cell.inMonth ? Theme.primary
                     : (cell.hovered && cell.selectable ? Theme.primaryWash : "transparent")
                border.width: cell.today && !cell.selected ? 1 : 0
                border.color: Theme.primary
            }
            contentItem: AppText {
                text: cell.text
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSizeBody
                font.weight: cell.selected && cell.inMonth ? Font.DemiBold : Font.Normal
                color: cell.selected && cell.inMonth ? Theme.surface : cell.selectable ? Theme.text : Theme.disabledText
                opacity: cell.inMonth ? 1 : 0.45
            }
        }
    }
}

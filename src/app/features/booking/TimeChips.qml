pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Sanvira

// The offered times as selectable chips in rows that wrap, 8 apart; the chosen time is filled.
Flow {
    id: chips

    property BookingChoiceState choice

    spacing: Theme.spacingS
    Accessible.role: Accessible.List
    Accessible.name: "Horarios disponibles"

    Repeater {
        model: chips.choice ? chips.choice.times : []

        delegate: AbstractButton {
            id: chip

            required property string modelData
            required property int index
            readonly property bool chosen: chips.choice !== null && chips.choice.chosenTime === modelData

            objectName: "timeChip_" + index
            text: modelData
            implicitWidth: implicitContentWidth + 32
            implicitHeight: 40
            hoverEnabled: true
            focusPolicy: Qt.StrongFocus
            Accessible.role: Accessible.RadioButton
            Accessible.name: text
            Accessible.checkable: true
            Accessible.checked: chosen
            Accessible.onPressAction: clicked()
            onClicked: chips.choice.chooseTime(modelData)

            contentItem: AppText {
                text: chip.text
                font: Theme.labelLarge
                color: chip.chosen ? Theme.textOnPrimary : Theme.primary
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                Accessible.ignored: true
            }
            background: Rectangle {
                radius: Theme.chipRadius + 2
                color: chip.chosen ? Theme.primary
                                   : chip.down ? Theme.primaryStrong
                                               : chip.hovered ? Theme.primaryWash : Theme.surface
                border.width: chip.visualFocus ? 2 : 1
                border.color: chip.visualFocus ? Theme.accent : chip.chosen ? Theme.primary : Theme.hairline
            }
        }
    }
}

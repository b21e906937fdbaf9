import QtQuick
import QtQuick.Layouts
import Sanvira

// The clock's content: the time as a field one can type into ("HH:mm"), and a wheel each for
// hours and minutes. Up and Down move the focused wheel, Left and Right (or Tab) go from one
// wheel to the other, a digit typed on a wheel starts typing the time, Enter answers.
ColumnLayout {
    id: body

    property TimePickerState picker: null

    function startTyping(digit: string) {
        if (!body.picker)
            return
        typedInput.selectOnFocus = false
        body.picker.typed = digit
        typedInput.forceActiveFocus()
        typedInput.cursorPosition = typedInput.text.length
    }

    spacing: Theme.spacingS

    Item {
        Layout.alignment: Qt.AlignHCenter
        implicitWidth: 150
        implicitHeight: 52
        Rectangle {
            anchors.fill: parent
            radius: Theme.fieldRadius
            color: Theme.surface
            border.width: typedInput.activeFocus ? 2 : 1
            border.color: body.picker && !body.picker.typedValid ? Theme.error
                        : typedInput.activeFocus ? Theme.accent : Theme.hairline
        }
        AppTextInput {
            id: typedInput
            objectName: "typedTime"
            anchors.fill: parent
            horizontalAlignment: TextInput.AlignHCenter
            verticalAlignment: TextInput.AlignVCenter
            font: Theme.headlineLarge
            color: Theme.primary
            selectionColor: Theme.accent
            selectedTextColor: Theme.surface
            selectByMouse: true
            activeFocusOnTab: true
            inputMethodHints: Qt.ImhPreferNumbers
            placeholderText: "HH:mm"
            text: body.picker ? body.picker.typed : ""
            Accessible.role: Accessible.EditableText
            Accessible.name: "Escribir hora"
            Accessible.description: "HH:mm"
            onTextEdited: if (body.picker) body.picker.typed = text
            onEditingFinished: if (body.picker) body.picker.commitTyped()
            // Focus from a click or Tab selects the time, so typing replaces it (after the click has
            // placed the cursor); a digit typed on a wheel has already started the text.
            property bool selectOnFocus: true
            onActiveFocusChanged: {
                if (activeFocus && selectOnFocus)
                    selectLater.restart()
                selectOnFocus = true
            }
            Keys.onReturnPressed: if (body.picker) body.picker.accept()
            Keys.onEnterPressed: if (body.picker) body.picker.accept()
        }
        Timer {
            id: selectLater
            interval: 0
            onTriggered: typedInput.selectAll()
        }
    }
    AppText {
        Layout.alignment: Qt.AlignHCenter
        visible: body.picker ? !body.picker.typedValid : false
        text: "Hora no válida (HH:mm)"
        font: Theme.bodySmall
        color: Theme.error
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Item {
        Layout.alignment: Qt.AlignHCenter
        implicitWidth: wheels.implicitWidth + 24
        implicitHeight: wheels.implicitHeight
        // The band of the chosen hour and minute.
        Rectangle {
            anchors.centerIn: parent
            width: parent.width
            height: 44
            radius: Theme.radiusM
            color: Theme.primaryWash
        }
        RowLayout {
            id: wheels
            anchors.centerIn: parent
            spacing: Theme.spacingM
            PickerWheel {
                id: hourWheel
                objectName: "hourWheel"
                focus: true
                label: "Hora"
                values: body.picker ? body.picker.hours : []
                currentIndex: body.picker ? body.picker.hour : 0
                KeyNavigation.right: minuteWheel
                onMoved: (index) => { if (body.picker) body.picker.hour = index }
                onSubmitted: if (body.picker) body.picker.accept()
                onDigitTyped: (digit) => body.startTyping(digit)
            }
            AppText {
                text: ":"
                font: Theme.headlineMedium
                color: Theme.text
                Accessible.ignored: true
            }
            PickerWheel {
                id: minuteWheel
                objectName: "minuteWheel"
                label: "Minutos"
                values: body.picker ? body.picker.minutes : []
                currentIndex: body.picker ? body.picker.minuteIndex : 0
                KeyNavigation.left: hourWheel
                onMoved: (index) => { if (body.picker) body.picker.minuteIndex = index }
                onSubmitted: if (body.picker) body.picker.accept()
                onDigitTyped: (digit) => body.startTyping(digit)
            }
        }
    }
}

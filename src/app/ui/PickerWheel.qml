pragma ComponentBehavior: Bound
import QtQuick
import Sanvira

// One wheel of the time picker: the chosen value in the middle band, two neighbours each side,
// going round. The mouse wheel, a click on a neighbour, a drag, the Up and Down keys and an
// assistive technology's increase and decrease all move it; it only tells the choice through
// moved(index) and shows the currentIndex it is given. Not a Tumbler: Qt Quick Controls would
// replace the spin-box role by the control's own when an assistive technology connects.
Item {
    id: wheel

    property string label
    property var values: []
    property int currentIndex: 0
    readonly property int count: values.length
    // Read by assistive technology through the spin-box value interface.
    readonly property int value: count > 0 && currentIndex >= 0 ? values[currentIndex] : 0
    readonly property int minimumValue: count > 0 ? values[0] : 0
    readonly property int maximumValue: count > 0 ? values[count - 1] : 0
    readonly property int stepSize: 1
    readonly property int rowHeight: 40
    readonly property int sideRows: 2

    signal moved(int index)
    signal submitted()
    signal digitTyped(string digit)

    function wrapped(index: int): int {
        return count > 0 ? ((index % count) + count) % count : 0
    }
    function step(delta: int) {
        if (count > 0 && delta !== 0)
            moved(wrapped(currentIndex + delta))
    }
    function twoDigits(v: int): string {
        return (v < 10 ? "0" : "") + v
    }

    implicitWidth: 72
    implicitHeight: rowHeight * (2 * sideRows + 1)
    activeFocusOnTab: true
    clip: true

    Accessible.role: Accessible.SpinBox
    Accessible.name: label
    Accessible.description: twoDigits(value)
    Accessible.focusable: true
    Accessible.onIncreaseAction: step(1)
    Accessible.onDecreaseAction: step(-1)

    Keys.onUpPressed: step(-1)
    Keys.onDownPressed: step(1)
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_PageUp) {
            step(-3)
            event.accepted = true
        } else if (event.key === Qt.Key_PageDown) {
            step(3)
            event.accepted = true
        } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            submitted()
            event.accepted = true
        } else if (event.text.length === 1 && event.text >= "0" && event.text <= "9") {
            digitTyped(event.text)
            event.accepted = true
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: Theme.radiusM
        color: "transparent"
        border.width: wheel.activeFocus ? 2 : 0
        border.color: Theme.accent
    }

    Repeater {
        model: 2 * wheel.sideRows + 1
        delegate: AppText {
            id: row
            required property int index
            readonly property int offset: index - wheel.sideRows
            readonly property bool current: offset === 0
            x: 0
            y: index * wheel.rowHeight
            width: wheel.width
            height: wheel.rowHeight
            text: wheel.count > 0 ? wheel.twoDigits(wheel.values[wheel.wrapped(wheel.currentIndex + offset)]) : ""
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.family: Theme.fontFamily
            font.pixelSize: current ? Theme.fontSizeDisplay : Theme.fontSizeTitleLarge
            font.weight: current ? Font.DemiBold : Font.Normal
            color: current ? Theme.primary : Theme.textSecondary
            opacity: 1.0 - Math.abs(offset) * 0.3
            Accessible.ignored: true
        }
    }

    MouseArea {
        id: mouse

        property real pressY: 0
        property int pressIndex: 0
        property bool dragged: false
        property real wheelRest: 0

        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onPressed: (event) => {
            wheel.forceActiveFocus()
            pressY = event.y
            pressIndex = wheel.currentIndex
            dragged = false
        }
        // Dragging up brings the later values to the middle, one per row of travel.
        onPositionChanged: (event) => {
            if (Math.abs(event.y - pressY) > 6)
                dragged = true
            if (dragged) {
                const target = wheel.wrapped(pressIndex + Math.round((pressY - event.y) / wheel.rowHeight))
                if (target !== wheel.currentIndex)
                    wheel.moved(target)
            }
        }
        onReleased: (event) => {
            if (!dragged)
                wheel.step(Math.floor(event.y / wheel.rowHeight) - wheel.sideRows)
        }
        // One value per notch (120 units); a touchpad's small steps add up to notches.
        onWheel: (event) => {
            wheelRest += event.angleDelta.y
            let steps = 0
            while (wheelRest >= 120) {
                wheelRest -= 120
                --steps
            }
            while (wheelRest <= -120) {
                wheelRest += 120
                ++steps
            }
            wheel.step(steps)
        }
    }
}

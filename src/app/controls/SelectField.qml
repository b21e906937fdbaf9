pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Sanvira

// A drop-down in the look of the theme's text field: white, radius 12, hairline border, a label
// that rises above the chosen value, an icon in front and a chevron at the end. The owner keeps
// the choice: `currentIndex` follows it, activated(index) reports the user's choice. When the
// held value is not among the options, `fallbackText` is shown.
FocusScope {
    id: field

    property string label
    property string leadingIcon
    property var options: []
    property string textRole: "label"
    property int currentIndex: -1
    property string fallbackText
    property string errorText
    signal activated(int index)

    readonly property string shownText: combo.currentIndex >= 0 ? combo.displayText : fallbackText
    readonly property bool floating: shownText.length > 0 || combo.popup.visible

    implicitWidth: Theme.fieldWidth
    implicitHeight: box.height + (error.visible ? error.implicitHeight : 0)
    Accessible.ignored: true

    Rectangle {
        id: box
        width: parent.width
        height: Theme.fieldHeight
        radius: Theme.fieldRadius
        color: field.enabled ? Theme.surface : Theme.disabledFill
        border.width: combo.activeFocus ? 2 : 1
        border.color: field.errorText.length > 0 ? Theme.error : combo.activeFocus ? Theme.accent : Theme.hairline

        AppIcon {
            id: leading
            visible: field.leadingIcon.length > 0
            name: field.leadingIcon
            size: 20
            color: combo.activeFocus ? Theme.accent : Theme.textSecondary
            anchors.left: parent.left
            anchors.leftMargin: Theme.spacingMPlus
            anchors.verticalCenter: parent.verticalCenter
        }
        AppText {
            x: valueText.x
            y: field.floating ? 7 : (box.height - height) / 2
            width: valueText.width
            text: field.label
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pixelSize: field.floating ? Theme.fontSizeSmall : Theme.fontSizeBodyLarge
            color: field.errorText.length > 0 ? Theme.error : combo.activeFocus ? Theme.accent : Theme.textSecondary
            Accessible.ignored: true
        }
        AppText {
            id: valueText
            anchors.left: leading.visible ? leading.right : parent.left
            anchors.leftMargin: leading.visible ? Theme.spacingM : Theme.spacingL
            anchors.right: chevron.left
            anchors.rightMargin: Theme.spacingS
            y: 24
            text: field.shownText
            elide: Text.ElideRight
            font: Theme.bodyLarge
            color: field.enabled ? Theme.text : Theme.disabledText
            Accessible.ignored: true
        }
        AppIcon {
            id: chevron
            name: "chevron_down"
            size: 20
            color: Theme.textSecondary
            anchors.right: parent.right
            anchors.rightMargin: Theme.spacingMPlus
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    ComboBox {
        id: combo
        anchors.fill: box
        focus: true
        model: field.options
        textRole: field.textRole
        currentIndex: field.currentIndex
        // The box above draws the field; the combo box only takes input and opens the list.
        background: null
        contentItem: Item {}
        indicator: null
        Accessible.role: Accessible.ComboBox
        Accessible.name: field.label + ": " + field.shownText
        onActivated: (index) => {
            field.activated(index)
            // The owner's choice governs the index from here on.
            combo.currentIndex = Qt.binding(() => field.currentIndex)
        }
        popup: Popup {
            y: combo.height + 4
            x: 0
            width: combo.width
            padding: Theme.spacingXsPlus
            implicitHeight: Math.min(implicitContentHeight + topPadding + bottomPadding, Theme.popupMaxHeight)
            contentItem: ListView {
                implicitHeight: contentHeight
                clip: true
                // The combo box's own delegates, whose hover and clicks it tracks. The type of
                // delegateModel is private to Qt, hence the lint exception on this one line.
                model: combo.popup.visible ? combo.delegateModel : null // qmllint disable type
                currentIndex: combo.highlightedIndex
                boundsBehavior: Flickable.StopAtBounds
                Accessible.role: Accessible.List
                Accessible.name: field.label
                ScrollIndicator.vertical: ScrollIndicator { Accessible.name: "Desplazamiento" }
                // The popup's own item is what assistive technology announces as the drop-down.
                onParentChanged: if (parent) parent.Accessible.name = field.label
            }
            background: Rectangle {
                radius: Theme.radiusM
                color: Theme.surface
                border.width: 1
                border.color: Theme.hairline
            }
        }
        delegate: ItemDelegate {
            id: option
            required property var modelData
            required property int index
            width: ListView.view ? ListView.view.width : 0
            highlighted: combo.highlightedIndex === index
            text: typeof modelData === "object" ? modelData[field.textRole] : modelData
            Accessible.name: text
            contentItem: AppText {
                text: option.text
                font: Theme.bodyMedium
                color: Theme.text
                elide: Text.ElideRight
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                radius: Theme.radiusS
                color: option.highlighted ? Theme.accentSoft : option.hovered ? Theme.hoverOverlay : "transparent"
            }
        }
    }

    FieldError {
        id: error
        anchors.top: box.bottom
        width: parent.width
        text: field.errorText
    }
}

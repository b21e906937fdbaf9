pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Sanvira

// The patient of a form, chosen by typing: a name or a document number filters the list below the
// field (the patients search's rule), each entry with its document so that two patients of the same
// name can be told apart. Up/Down move through the list, Enter or a click chooses, Esc closes it.
// The owner keeps the choice, as with SelectField: `currentIndex` follows it, activated(index)
// reports the user's choice (a position in `options`). Leaving the field without choosing shows the
// chosen patient again.
FocusScope {
    id: field

    property string label
    property string leadingIcon: "person"
    property var options: []
    property int currentIndex: -1
    property string fallbackText
    property string errorText
    property string hint: "Escriba un nombre o documento"
    signal activated(int index)

    readonly property var chosen: currentIndex >= 0 && currentIndex < options.length ? options[currentIndex] : null
    readonly property string chosenText: chosen ? chosen.label + (chosen.detail ? " · " + chosen.detail : "") : fallbackText
    readonly property bool searching: input.activeFocus && input.text !== chosenText
    readonly property bool floating: input.text.length > 0 || input.activeFocus
    // While the list is open, Esc and clicks belong to it rather than to the dialog around.
    readonly property bool listOpen: popup.visible

    implicitWidth: Theme.fieldWidth
    implicitHeight: box.height + (error.visible ? error.implicitHeight : 0)
    Accessible.ignored: true

    function showChosen() {
        input.text = chosenText
        list.currentIndex = -1
    }
    function choose(index: int) {
        popup.close()
        field.activated(index)
        showChosen()
    }
    // Focus gone elsewhere (Tab, a click on another field) closes the list; a press on the list
    // itself may take the focus for a moment and does not.
    function closeIfLeft() {
        if (input.activeFocus)
            return
        for (let item = input.Window.activeFocusItem; popup.visible && item; item = item.parent) {
            if (item === popup.contentItem)
                return
        }
        popup.close()
        showChosen()
    }
    function openList() {
        if (!popup.visible)
            popup.open()
        list.currentIndex = filter.results.length > 0 ? 0 : -1
    }

    onChosenTextChanged: if (!input.activeFocus) showChosen()
    Component.onCompleted: showChosen()

    // Checked once the focus has settled (a press on the list moves it only for a moment).
    Timer {
        id: leaveCheck
        interval: 0
        onTriggered: field.closeIfLeft()
    }

    PatientChoiceFilter {
        id: filter
        options: field.options
        query: field.searching ? input.text : ""
    }

    Rectangle {
        id: box
        width: parent.width
        height: Theme.fieldHeight
        radius: Theme.fieldRadius
        color: field.enabled ? Theme.surface : Theme.disabledFill
        border.width: input.activeFocus ? 2 : 1
        border.color: field.errorText.length > 0 ? Theme.error : input.activeFocus ? Theme.accent : Theme.hairline

        AppIcon {
            id: leading
            visible: field.leadingIcon.length > 0
            name: field.leadingIcon
            size: 20
            color: input.activeFocus ? Theme.accent : Theme.textSecondary
            anchors.left: parent.left
            anchors.leftMargin: Theme.spacingMPlus
            anchors.verticalCenter: parent.verticalCenter
        }
        AppText {
            x: input.x
            y: field.floating ? 7 : (box.height - height) / 2
            width: input.width
            text: field.label
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pixelSize: field.floating ? Theme.fontSizeSmall : Theme.fontSizeBodyLarge
            color: field.errorText.length > 0 ? Theme.error : input.activeFocus ? Theme.accent : Theme.textSecondary
            Accessible.ignored: true
        }
        TextField {
            id: input
            objectName: "patientSearchInput"
            focus: true
            anchors.left: leading.visible ? leading.right : parent.left
            anchors.leftMargin: leading.visible ? Theme.spacingM : Theme.spacingL
            anchors.right: chevron.left
            anchors.rightMargin: Theme.spacingS
            y: 22
            height: 30
            leftPadding: 0
            rightPadding: 0
            topPadding: 0
            bottomPadding: 0
            background: null
            font: Theme.bodyLarge
            color: Theme.text
            selectionColor: Theme.accent
            selectedTextColor: Theme.textOnPrimary
            selectByMouse: true
            inputMethodHints: Qt.ImhNoPredictiveText
            Accessible.role: Accessible.ComboBox
            Accessible.name: field.label + ": " + field.chosenText
            Accessible.description: field.hint

            onTextEdited: field.openList()
            onActiveFocusChanged: {
                if (activeFocus)
                    selectAll()
                else
                    leaveCheck.restart()
            }
            Keys.onDownPressed: {
                if (!popup.visible)
                    field.openList()
                else if (list.currentIndex < list.count - 1)
                    list.currentIndex += 1
            }
            Keys.onUpPressed: {
                if (popup.visible && list.currentIndex > 0)
                    list.currentIndex -= 1
            }
            Keys.onReturnPressed: (event) => field.pickHighlighted(event)
            Keys.onEnterPressed: (event) => field.pickHighlighted(event)
            Keys.onEscapePressed: (event) => {
                // The first Esc closes the list; the next one belongs to the dialog.
                if (popup.visible) {
                    popup.close()
                    field.showChosen()
                    selectAll()
                } else {
                    event.accepted = false
                }
            }

            // The hint while the search is empty, drawn as plain text.
            AppText {
                anchors.fill: parent
                visible: input.activeFocus && input.length === 0 && input.preeditText.length === 0
                text: field.hint
                font: input.font
                color: Theme.disabledText
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                Accessible.ignored: true
            }
        }
        AppIcon {
            id: chevron
            name: "chevron_down"
            size: 20
            color: Theme.textSecondary
            anchors.right: parent.right
            anchors.rightMargin: Theme.spacingMPlus
            anchors.verticalCenter: parent.verticalCenter
            TapHandler {
                onTapped: {
                    input.forceActiveFocus()
                    if (popup.visible)
                        popup.close()
                    else
                        field.openList()
                }
            }
        }
    }

    function pickHighlighted(event: var) {
        if (popup.visible && list.currentIndex >= 0 && list.currentIndex < filter.results.length) {
            choose(filter.results[list.currentIndex].index)
        } else {
            // Nothing to choose: Enter goes on to the form, as in every single-line field.
            event.accepted = false
        }
    }

    Popup {
        id: popup
        objectName: "patientSearchPopup"
        y: box.height + 4
        width: box.width
        padding: Theme.spacingXsPlus
        // The typing stays in the field; the list only shows and takes clicks.
        focus: false
        closePolicy: Popup.CloseOnPressOutsideParent | Popup.CloseOnEscape
        onClosed: if (!input.activeFocus || field.searching) field.showChosen()
        implicitHeight: Math.min(implicitContentHeight + topPadding + bottomPadding, Theme.popupMaxHeight)
        // The popup's only child: the popup takes its height.
        Column {
            width: popup.availableWidth
            spacing: 0
            ListView {
                id: list
                objectName: "patientSearchList"
                width: parent.width
                height: Math.min(contentHeight, 300 - (empty.visible ? empty.height : 0) - (more.visible ? more.height : 0))
                clip: true
                model: filter.results
                currentIndex: -1
                boundsBehavior: Flickable.StopAtBounds
                highlightFollowsCurrentItem: true
                Accessible.role: Accessible.List
                Accessible.name: field.label
                ScrollBar.vertical: AppScrollBar {}
                delegate: ItemDelegate {
                    id: option
                    required property var modelData
                    required property int index
                    width: ListView.view ? ListView.view.width : 0
                    highlighted: ListView.isCurrentItem
                    focusPolicy: Qt.NoFocus
                    Accessible.name: modelData.label + (modelData.detail ? ", " + modelData.detail : "")
                    contentItem: Column {
                        spacing: Theme.spacingXxs
                        AppText {
                            width: parent.width
                            text: option.modelData.label
                            font: Theme.bodyMedium
                            color: Theme.text
                            elide: Text.ElideRight
                        }
                        AppText {
                            width: parent.width
                            visible: text.length > 0
                            text: option.modelData.detail
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontSizeSmall
                            color: Theme.textSecondary
                            elide: Text.ElideRight
                        }
                    }
                    background: Rectangle {
                        radius: Theme.radiusS
                        color: option.highlighted ? Theme.accentSoft : option.hovered ? Theme.hoverOverlay : "transparent"
                    }
                    onClicked: {
                        field.choose(option.modelData.index)
                        input.forceActiveFocus()
                    }
                }
            }
            AppText {
                id: empty
                objectName: "patientSearchEmpty"
                width: parent.width
                visible: filter.results.length === 0
                padding: Theme.spacingSPlus
                text: filter.emptyText
                wrapMode: Text.Wrap
                font: Theme.bodyMedium
                color: Theme.textSecondary
            }
            AppText {
                id: more
                width: parent.width
                visible: filter.hiddenCount > 0
                padding: Theme.spacingS
                text: filter.moreText
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSizeSmall
                color: Theme.textSecondary
            }
        }
        background: Rectangle {
            radius: Theme.radiusM
            color: Theme.surface
            border.width: 1
            border.color: Theme.hairline
        }
    }

    FieldError {
        id: error
        anchors.top: box.bottom
        width: parent.width
        text: field.errorText
    }
}

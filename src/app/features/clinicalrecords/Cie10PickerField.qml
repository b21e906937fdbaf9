import QtQuick
import QtQuick.Layouts
import Sanvira

// The ICD-10 field of the record form: the code, a magnifier that opens the search sheet, the
// description of the catalogue's code under them (none while the typed code is not one), and the
// message of a save that refused the code. The owner keeps both texts.
ColumnLayout {
    id: field

    property string code
    property string description
    property string label
    property string hint
    property string searchText
    property string errorText
    signal codeEdited(string text)
    signal searchRequested()

    spacing: Theme.spacingXsPlus

    RowLayout {
        Layout.fillWidth: true
        spacing: Theme.spacingSPlus
        AppTextField {
            id: codeField
            objectName: "cie10CodeField"
            Layout.fillWidth: true
            label: field.label
            leadingIcon: "medical"
            text: field.code
            inputMethodHints: Qt.ImhNoPredictiveText
            onEdited: field.codeEdited(text)
        }
        // The hint in the empty field, once the label has risen.
        Binding {
            target: codeField.input
            property: "placeholderText"
            value: codeField.input.activeFocus ? field.hint : ""
        }
        // A tonal button: the accent's light tint behind the magnifier.
        Rectangle {
            implicitWidth: 52
            implicitHeight: 52
            radius: Theme.fieldRadius
            color: searchButton.hovered ? Theme.accentStrong : Theme.accentSoft
            IconButton {
                id: searchButton
                objectName: "cie10SearchButton"
                anchors.centerIn: parent
                iconName: "search"
                iconColor: Theme.primary
                hoverColor: "transparent"
                tooltip: field.searchText
                onClicked: field.searchRequested()
            }
        }
    }
    AppText {
        objectName: "cie10Description"
        Layout.fillWidth: true
        Layout.leftMargin: Theme.spacingL
        visible: field.description.length > 0
        text: field.description
        wrapMode: Text.Wrap
        font: Theme.bodySmall
        color: Theme.textSecondary
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    FieldError {
        objectName: "cie10Error"
        Layout.fillWidth: true
        text: field.errorText
    }
}

import QtQuick
import QtQuick.Layouts
import Sanvira

// One text of the record form, several lines high, with the message of a failed check under it.
ColumnLayout {
    id: entry

    property ClinicalRecordFormState form
    property string key
    property int lines: 2
    property string errorText

    Layout.fillWidth: true
    spacing: 0

    function takeFocus() { input.forceActiveFocus() }

    MultilineField {
        id: input
        objectName: "recordField_" + entry.key
        Layout.fillWidth: true
        label: entry.form ? entry.form.label(entry.key) : ""
        lines: entry.lines
        Component.onCompleted: text = entry.form ? entry.form.value(entry.key) : ""
        onEdited: entry.form.setValue(entry.key, text)
    }
    FieldError {
        Layout.fillWidth: true
        text: entry.errorText
    }
}

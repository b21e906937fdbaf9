import QtQuick
import QtQuick.Layouts
import Sanvira

// One measured vital of the record form: its label, its unit at the end, and under it the message
// of a save that found the value implausible (it names the unit expected).
ColumnLayout {
    id: vital

    property ClinicalRecordFormState form
    property string key

    Layout.fillWidth: true
    // Fields side by side share the row equally, their tops level when one shows a message.
    Layout.preferredWidth: 1
    Layout.alignment: Qt.AlignTop
    spacing: 0

    AppTextField {
        objectName: "vitalInput_" + vital.key
        Layout.fillWidth: true
        label: vital.form ? vital.form.label(vital.key) : ""
        inputMethodHints: Qt.ImhFormattedNumbersOnly
        Component.onCompleted: text = vital.form ? vital.form.value(vital.key) : ""
        onEdited: vital.form.setValue(vital.key, text)

        AppText {
            rightPadding: Theme.spacingSPlus
            text: vital.form ? vital.form.unit(vital.key) : ""
            font: Theme.bodyMedium
            color: Theme.textSecondary
            Accessible.ignored: true
        }
    }
    FieldError {
        objectName: "vitalError_" + vital.key
        Layout.fillWidth: true
        text: vital.form ? (vital.form.vitalErrors[vital.key] || "") : ""
    }
}

import QtQuick
import QtQuick.Layouts
import Sanvira

// One measured vital of the record form: its label, its unit at the end, any text accepted.
AppTextField {
    id: vital

    property ClinicalRecordFormState form
    property string key

    Layout.fillWidth: true
    // Fields side by side share the row equally.
    Layout.preferredWidth: 1
    label: form ? form.label(key) : ""
    inputMethodHints: Qt.ImhFormattedNumbersOnly
    Component.onCompleted: text = form ? form.value(key) : ""
    onEdited: form.setValue(key, text)

    AppText {
        rightPadding: 10
        text: vital.form ? vital.form.unit(vital.key) : ""
        font: Theme.bodyMedium
        color: Theme.textSecondary
        Accessible.ignored: true
    }
}

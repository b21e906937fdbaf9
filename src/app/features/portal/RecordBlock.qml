import QtQuick
import QtQuick.Layouts
import Sanvira

// One labelled block of a consultation card ("Diagnóstico" over its text).
ColumnLayout {
    id: block

    property string label
    property string text

    spacing: Theme.spacingXxs
    Accessible.role: Accessible.StaticText
    Accessible.name: label + ": " + text

    AppText {
        Layout.fillWidth: true
        text: block.label
        font: Theme.bodySmall
        color: Theme.textSecondary
        Accessible.ignored: true
    }
    AppText {
        Layout.fillWidth: true
        text: block.text
        font: Theme.bodyMedium
        color: Theme.text
        wrapMode: Text.Wrap
        Accessible.ignored: true
    }
}

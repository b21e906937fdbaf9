pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Sanvira

// "Diagnósticos secundarios" under the principal ICD-10 code: each listed as "E11.9 — …" with a
// button that removes it ("Quitar E11.9"), then "Agregar diagnóstico", which opens the picker, and
// the message of a pick the list refused. The owner keeps the list.
ColumnLayout {
    id: field

    property string title
    property string emptyText
    property string addText
    // [{code, text, removeName}]
    property var entries: []
    property string errorText
    signal addRequested()
    signal removeRequested(int index)

    spacing: Theme.spacingXsPlus

    AppText {
        Layout.fillWidth: true
        text: field.title
        font: Theme.titleMedium
        color: Theme.text
        wrapMode: Text.Wrap
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    AppText {
        objectName: "secondaryDiagnosesEmpty"
        Layout.fillWidth: true
        Layout.leftMargin: Theme.spacingL
        visible: field.entries.length === 0
        text: field.emptyText
        font: Theme.bodySmall
        color: Theme.textSecondary
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Repeater {
        model: field.entries
        delegate: Rectangle {
            id: row
            required property var modelData
            required property int index
            objectName: "secondaryDiagnosis_" + index
            Layout.fillWidth: true
            implicitHeight: Math.max(44, line.implicitHeight + 16)
            radius: Theme.chipRadius
            color: Theme.accentWash
            AppText {
                id: line
                objectName: "secondaryDiagnosisText_" + row.index
                anchors.left: parent.left
                anchors.leftMargin: Theme.spacingMPlus
                anchors.right: removeButton.left
                anchors.rightMargin: Theme.spacingXsPlus
                anchors.verticalCenter: parent.verticalCenter
                text: row.modelData.text
                font: Theme.bodyMedium
                color: Theme.text
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            IconButton {
                id: removeButton
                objectName: "secondaryDiagnosisRemove_" + row.index
                anchors.right: parent.right
                anchors.rightMargin: Theme.spacingXxs
                anchors.verticalCenter: parent.verticalCenter
                iconName: "close"
                iconSize: 18
                tooltip: row.modelData.removeName
                onClicked: field.removeRequested(row.index)
            }
        }
    }
    FieldError {
        objectName: "secondaryDiagnosesError"
        Layout.fillWidth: true
        text: field.errorText
    }
    IconTextButton {
        objectName: "secondaryDiagnosisAdd"
        Layout.alignment: Qt.AlignLeft
        filled: false
        iconName: "add"
        text: field.addText
        onClicked: field.addRequested()
    }
}

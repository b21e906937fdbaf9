pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sanvira

// One record's page over the workspace: title bar with back, "Receta PDF", edit and delete; the
// patient's name and the date; one card per section that has something to say.
AppPage {
    id: page

    readonly property ClinicalRecordDetailScreenState detail: dialogState as ClinicalRecordDetailScreenState
    readonly property int margin: Theme.pageMargin(width)
    // Content stays readable on wide windows.
    readonly property real side: Math.max(margin, (width - 880) / 2)

    Component.onCompleted: if (detail) detail.start()

    PageTitleBar {
        id: bar
        objectName: "recordTitleBar"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        title: page.detail ? page.detail.title : ""
        showsBack: true
        backName: "recordBack"
        backTooltip: "Volver"
        onBack: page.detail.close()

        IconButton {
            objectName: "recordPdf"
            iconName: page.detail && page.detail.makingPdf ? "" : "pdf"
            iconColor: Theme.primary
            tooltip: page.detail ? page.detail.pdfText : ""
            onClicked: page.detail.generatePdf()
            Ring {
                anchors.centerIn: parent
                size: 18
                color: Theme.primary
                visible: page.detail ? page.detail.makingPdf : false
            }
        }
        IconButton {
            objectName: "recordEdit"
            iconName: "edit"
            iconColor: Theme.primary
            tooltip: page.detail ? page.detail.editText : ""
            onClicked: page.detail.edit()
        }
        IconButton {
            objectName: "recordDelete"
            iconName: "delete"
            iconColor: Theme.destructive
            tooltip: page.detail ? page.detail.deleteText : ""
            onClicked: page.detail.remove()
        }
    }

    Flickable {
        id: content
        objectName: "recordContent"
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: column.implicitHeight + 48
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: page.side
            y: Theme.spacingXxl
            width: content.width - 2 * page.side
            spacing: 0

            AppText {
                objectName: "recordPatient"
                Layout.fillWidth: true
                visible: text.length > 0
                text: page.detail ? page.detail.patientName : ""
                font: Theme.headlineMedium
                color: Theme.primary
                wrapMode: Text.Wrap
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            AppText {
                objectName: "recordDate"
                Layout.fillWidth: true
                Layout.topMargin: Theme.spacingXs
                text: page.detail ? page.detail.dateText : ""
                font: Theme.bodyLarge
                color: Theme.textSecondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Item { implicitHeight: 20 }

            Repeater {
                model: page.detail ? page.detail.sections : []
                delegate: ModernCard {
                    id: section
                    required property var modelData
                    required property int index
                    objectName: "recordSection_" + index
                    Layout.fillWidth: true
                    Layout.bottomMargin: Theme.spacingM
                    Accessible.name: modelData.title
                    contentItem: ColumnLayout {
                        spacing: Theme.spacingS
                        AppText {
                            Layout.fillWidth: true
                            text: section.modelData.title
                            font: Theme.titleMedium
                            color: Theme.text
                            wrapMode: Text.Wrap
                            Accessible.role: Accessible.Heading
                            Accessible.name: text
                        }
                        TextEdit {
                            Layout.fillWidth: true
                            text: section.modelData.body
                            readOnly: true
                            selectByMouse: true
                            textFormat: TextEdit.PlainText
                            wrapMode: TextEdit.Wrap
                            font: Theme.bodyLarge
                            color: Theme.text
                            selectionColor: Theme.accent
                            selectedTextColor: Theme.textOnPrimary
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                }
            }
        }
    }
}

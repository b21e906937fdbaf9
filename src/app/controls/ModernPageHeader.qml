import QtQuick
import QtQuick.Layouts
import Sanvira

// A page's heading: title (headline medium), 6 below it the subtitle, an optional action at the
// right, top-aligned.
Item {
    id: header

    property string title
    property string subtitle
    property Item action: null

    implicitHeight: row.implicitHeight + 20 + 8
    implicitWidth: row.implicitWidth + 48

    onActionChanged: {
        if (action)
            action.parent = actionSlot
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: Theme.spacingXxl
        anchors.rightMargin: Theme.spacingXxl
        anchors.topMargin: Theme.spacingXl
        anchors.bottomMargin: Theme.spacingS
        spacing: Theme.spacingL

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: Theme.spacingXsPlus
            AppText {
                Layout.fillWidth: true
                text: header.title
                font: Theme.headlineMedium
                color: Theme.text
                wrapMode: Text.Wrap
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            AppText {
                Layout.fillWidth: true
                visible: text.length > 0
                text: header.subtitle
                font: Theme.bodyMedium
                // Line height as a multiple of the font size, as the theme states it.
                lineHeightMode: Text.FixedHeight
                lineHeight: Math.round(font.pixelSize * Theme.bodyMediumLineHeight)
                color: Theme.textSecondary
                wrapMode: Text.Wrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        Item {
            id: actionSlot
            Layout.alignment: Qt.AlignTop
            implicitWidth: header.action ? header.action.implicitWidth : 0
            implicitHeight: header.action ? header.action.implicitHeight : 0
            visible: header.action !== null
        }
    }
}

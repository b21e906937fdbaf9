import QtQuick
import QtQuick.Layouts
import Sanvira

// One figure of the home summary: its icon in its accent colour, the value in large bold type,
// the label under it.
ModernCard {
    id: card

    property string value
    property string label
    property string iconName
    property color accent: Theme.accent

    Accessible.role: Accessible.StaticText
    Accessible.name: label + ": " + value

    contentItem: ColumnLayout {
        spacing: 0
        Rectangle {
            implicitWidth: 44
            implicitHeight: 44
            radius: Theme.radiusM
            color: Theme.iconWell(card.accent)
            AppIcon {
                anchors.centerIn: parent
                name: card.iconName
                size: 24
                color: card.accent
            }
        }
        Item { Layout.fillHeight: true }
        AppText {
            Layout.fillWidth: true
            text: card.value
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSizeFigure
            font.weight: Font.Bold
            font.letterSpacing: -0.5
            color: Theme.text
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 18
            elide: Text.ElideRight
        }
        AppText {
            Layout.fillWidth: true
            Layout.topMargin: Theme.spacingXxs
            text: card.label
            font: Theme.bodySmall
            color: Theme.textSecondary
            elide: Text.ElideRight
        }
    }
}

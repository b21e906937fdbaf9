import QtQuick
import QtQuick.Layouts
import Sanvira

// A page's title bar: 64 high on the surface, the way back when the page has one, the title
// (title large, elided, the page's heading), the page's action buttons at the right and a
// hairline below.
Rectangle {
    id: bar

    property string title
    // The way back ("arrow_back"): its tooltip, which is also its accessible name.
    property bool showsBack: false
    property string backTooltip
    // Object names of the way back and of the title, for tests.
    property string backName
    property string titleName
    // Where the title starts when there is no way back: the page's margin.
    property int margin: Theme.spacingXxl
    // The action buttons, in order.
    default property alias actions: actionRow.data

    signal back()

    height: 64
    color: Theme.surface

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: bar.showsBack ? Theme.spacingS : bar.margin
        anchors.rightMargin: actionRow.visible ? Theme.spacingM : Theme.spacingL
        spacing: Theme.spacingXs
        IconButton {
            objectName: bar.backName
            visible: bar.showsBack
            iconName: "arrow_back"
            iconColor: Theme.text
            tooltip: bar.backTooltip
            onClicked: bar.back()
        }
        AppText {
            objectName: bar.titleName
            Layout.fillWidth: true
            Layout.leftMargin: bar.showsBack ? Theme.spacingS : 0
            text: bar.title
            font: Theme.titleLarge
            color: Theme.text
            elide: Text.ElideRight
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        RowLayout {
            id: actionRow
            visible: children.length > 0
            spacing: Theme.spacingXs
        }
    }
    AppDivider {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }
}

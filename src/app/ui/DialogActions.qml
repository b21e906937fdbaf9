import QtQuick
import QtQuick.Layouts
import Sanvira

// The row of a dialog's actions, at its bottom right.
Item {
    id: actions

    default property alias buttons: row.data

    implicitHeight: row.implicitHeight + 4 + 20
    implicitWidth: row.implicitWidth + 40

    RowLayout {
        id: row
        anchors.right: parent.right
        anchors.rightMargin: Theme.spacingXl
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Theme.spacingXl
        spacing: Theme.spacingS
    }
}

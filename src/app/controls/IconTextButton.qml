import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sanvira

// A button with an icon before its label, filled in the brand colour or outlined. While `busy`
// it is disabled and a small ring takes the icon's place.
Button {
    id: control

    property string iconName
    property bool filled: true
    property bool busy: false

    enabled: !busy
    leftPadding: Theme.spacingLPlus
    rightPadding: Theme.spacingXl
    topPadding: Theme.spacingM
    bottomPadding: Theme.spacingM
    font: Theme.labelLarge
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: if (enabled) clicked()

    readonly property color foreground: filled ? (control.busy || control.enabled ? Theme.textOnPrimary : Theme.disabledText)
                                               : (control.busy || control.enabled ? Theme.primary : Theme.disabledText)

    contentItem: RowLayout {
        spacing: Theme.spacingS
        Item {
            implicitWidth: 20
            implicitHeight: 20
            visible: control.iconName.length > 0 || control.busy
            AppIcon {
                anchors.centerIn: parent
                visible: !control.busy
                name: control.iconName
                size: 20
                color: control.foreground
            }
            Ring {
                anchors.centerIn: parent
                visible: control.busy
                size: 18
                color: control.foreground
            }
        }
        AppText {
            Layout.fillWidth: true
            text: control.text
            font: control.font
            color: control.foreground
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
        }
    }
    background: Rectangle {
        implicitHeight: 48
        radius: Theme.buttonRadius
        color: {
            if (!control.filled)
                return control.down ? Theme.primarySoft : control.hovered ? Theme.primaryFaint : "transparent"
            if (control.busy)
                return Theme.primaryDisabled
            if (!control.enabled)
                return Theme.hairline
            if (control.down)
                return Qt.darker(Theme.primary, 1.2)
            if (control.hovered)
                return Qt.lighter(Theme.primary, 1.12)
            return Theme.primary
        }
        border.width: control.visualFocus ? 2 : (control.filled ? 0 : 1)
        border.color: control.visualFocus ? Theme.accent : Theme.hairline
    }
}

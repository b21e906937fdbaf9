import QtQuick
import QtQuick.Controls.Basic
import Sanvira

// The brand strip at the foot of the sign-in pages: the vendor notice; a tap opens the licence terms.
AbstractButton {
    id: footer

    implicitHeight: 44
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    text: AppProviders.vendorNotice
    Accessible.role: Accessible.Link
    Accessible.name: text
    Accessible.description: "Abre los términos de licencia en el navegador"
    Accessible.onPressAction: if (enabled) clicked()
    onClicked: AppProviders.openTerms()

    HoverHandler { cursorShape: Qt.PointingHandCursor }

    background: Rectangle {
        color: footer.down ? Theme.primaryDark : Theme.primary
        border.width: footer.visualFocus ? 2 : 0
        border.color: Theme.accent
    }
    contentItem: AppText {
        text: footer.text
        color: Theme.surfaceFrosted
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontSizeSmall
        font.underline: footer.hovered
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
}

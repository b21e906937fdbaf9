pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sanvira

// The workspace section "Comprobantes SUNAT": one card per issued receipt with its SUNAT badge
// and its PDF for printing; while there are none, where to set billing up and where to issue.
Item {
    id: screen

    readonly property int margin: Theme.pageMargin(width)

    BillingScreenState {
        id: invoices
    }

    LoadingIndicator {
        anchors.fill: parent
        visible: invoices.loading
    }

    ListView {
        id: list
        objectName: "invoiceList"
        anchors.fill: parent
        visible: !invoices.loading
        model: invoices.model
        spacing: Theme.spacingSPlus
        clip: true
        topMargin: Theme.spacingXl
        bottomMargin: Theme.spacingXxl
        Accessible.role: Accessible.List
        Accessible.name: "Comprobantes"
        ScrollBar.vertical: ScrollBar {}

        delegate: ModernCard {
            id: card
            required property int index
            required property string title
            required property string line1
            required property string line2
            required property string tone
            required property string accessibleText
            objectName: "invoiceCard_" + index
            x: screen.margin
            width: list.width - 2 * screen.margin
            padding: Theme.spacingL
            Accessible.role: Accessible.ListItem
            Accessible.name: accessibleText

            contentItem: RowLayout {
                spacing: Theme.spacingMPlus
                Rectangle {
                    objectName: "invoiceBadge_" + card.index
                    readonly property color toneColor: card.tone === "success" ? Theme.success : Theme.orange
                    Layout.alignment: Qt.AlignTop
                    implicitWidth: 44
                    implicitHeight: 44
                    radius: height / 2
                    color: Theme.iconWell(toneColor)
                    AppIcon {
                        anchors.centerIn: parent
                        name: "receipt"
                        size: 22
                        color: parent.toneColor
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: Theme.spacingXxs
                    // Narrow windows wrap the number's kind and the client's name rather than cut them.
                    AppText {
                        Layout.fillWidth: true
                        text: card.title
                        font: Theme.titleMedium
                        color: Theme.text
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        Accessible.ignored: true
                    }
                    AppText {
                        Layout.fillWidth: true
                        text: card.line1
                        font: Theme.bodyMedium
                        color: Theme.textSecondary
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        Accessible.ignored: true
                    }
                    AppText {
                        Layout.fillWidth: true
                        text: card.line2
                        font: Theme.bodySmall
                        color: Theme.textSecondary
                        elide: Text.ElideRight
                        Accessible.ignored: true
                    }
                }
                OutlinedButton {
                    objectName: "invoicePdf_" + card.index
                    text: "PDF"
                    Accessible.name: "PDF" + " " + card.title
                    onClicked: invoices.downloadPdf(card.index)
                }
            }
        }
    }

    // The empty list: a card in the middle, at most 480 wide.
    ModernCard {
        id: emptyCard
        objectName: "invoicesEmpty"
        visible: !invoices.loading && list.count === 0
        anchors.centerIn: parent
        width: Math.min(480, screen.width - 2 * screen.margin)
        padding: Theme.spacingXxlPlus
        Accessible.name: invoices.emptyTitle

        // A child rather than the contentItem: ids inside a contentItem would keep it from being
        // created lazily.
        ColumnLayout {
            width: parent.width
            spacing: Theme.spacingM
            AppIcon {
                Layout.alignment: Qt.AlignHCenter
                name: "receipt"
                size: 64
                color: Theme.disabledText
            }
            AppText {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: invoices.emptyTitle
                font: Theme.titleLarge
                color: Theme.text
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            AppText {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: invoices.emptyText
                font: Theme.bodyMedium
                lineHeight: Theme.bodyMediumLineHeight
                color: Theme.textSecondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: Theme.spacingS
                spacing: Theme.spacingM
                OutlinedButton {
                    id: configure
                    objectName: "invoicesConfigure"
                    text: "Configurar"
                    onClicked: invoices.configure()
                    contentItem: RowLayout {
                        spacing: Theme.spacingS
                        AppIcon {
                            name: "tune"
                            size: 18
                            color: Theme.primary
                        }
                        AppText {
                            text: configure.text
                            font: configure.font
                            color: Theme.primary
                            Accessible.ignored: true
                        }
                    }
                }
                FilledButton {
                    id: toCash
                    objectName: "invoicesToCash"
                    text: "Ir a Caja"
                    onClicked: invoices.goToCash()
                    contentItem: RowLayout {
                        spacing: Theme.spacingS
                        AppIcon {
                            name: "wallet"
                            size: 18
                            color: Theme.textOnPrimary
                        }
                        AppText {
                            text: toCash.text
                            font: toCash.font
                            color: Theme.textOnPrimary
                            Accessible.ignored: true
                        }
                    }
                }
            }
        }
    }

    PullToRefresh {
        flickable: list
        onRefresh: invoices.refresh()
    }
}

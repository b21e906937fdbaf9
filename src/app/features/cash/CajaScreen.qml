pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sanvira

// The workspace section "Caja chica": the month's total, the income entries (a row opens its
// actions) and the button that records a new one.
Item {
    id: screen

    readonly property int margin: width < 600 ? 16 : 24

    CajaScreenState {
        id: caja
    }

    LoadingIndicator {
        anchors.fill: parent
        visible: caja.loading
    }

    GradientCard {
        id: monthCard
        objectName: "cajaMonthCard"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.topMargin: 20
        anchors.leftMargin: screen.margin
        anchors.rightMargin: screen.margin
        visible: !caja.loading
        Accessible.name: caja.monthCaption + ": " + caja.monthTotalText

        RowLayout {
            anchors.fill: parent
            spacing: 16
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                AppText {
                    Layout.fillWidth: true
                    text: caja.monthCaption
                    font: Theme.bodyMedium
                    color: Theme.textOnPrimary
                    elide: Text.ElideRight
                    Accessible.ignored: true
                }
                AppText {
                    objectName: "cajaMonthTotal"
                    Layout.fillWidth: true
                    text: caja.monthTotalText
                    font: Theme.headlineLarge
                    color: Theme.textOnPrimary
                    elide: Text.ElideRight
                    Accessible.ignored: true
                }
            }
            Rectangle {
                implicitWidth: 52
                implicitHeight: 52
                radius: 26
                color: Theme.tint(Theme.textOnPrimary, 0.18)
                AppIcon {
                    anchors.centerIn: parent
                    name: "wallet"
                    size: 26
                    color: Theme.textOnPrimary
                }
            }
        }
    }

    ListView {
        id: list
        objectName: "incomeList"
        anchors.top: monthCard.bottom
        anchors.topMargin: 12
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: !caja.loading
        model: caja.model
        spacing: 8
        clip: true
        topMargin: 4
        bottomMargin: fab.listClearance // the last row scrolls clear of the floating button
        Accessible.role: Accessible.List
        Accessible.name: caja.listText
        ScrollBar.vertical: ScrollBar {}

        delegate: ListRow {
            id: row
            required property int index
            required property string title
            required property string subtitle
            required property string invoiceNumero
            objectName: "incomeRow_" + index
            x: screen.margin
            width: list.width - 2 * screen.margin
            implicitHeight: 68
            Accessible.name: title + ", " + subtitle + (invoiceNumero.length > 0 ? ", " + invoiceNumero : "")
            onClicked: caja.showActions(index)

            contentItem: RowLayout {
                spacing: 14
                Rectangle {
                    Layout.leftMargin: 14
                    implicitWidth: 40
                    implicitHeight: 40
                    radius: 20
                    color: Theme.tint(Theme.accent, 0.14)
                    AppIcon {
                        anchors.centerIn: parent
                        name: "payments"
                        size: 20
                        color: Theme.primary
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    AppText {
                        Layout.fillWidth: true
                        text: row.title
                        font: Theme.titleMedium
                        color: Theme.text
                        elide: Text.ElideRight
                    }
                    AppText {
                        Layout.fillWidth: true
                        text: row.subtitle
                        font: Theme.bodyMedium
                        color: Theme.textSecondary
                        elide: Text.ElideRight
                    }
                }
                AppChip {
                    visible: row.invoiceNumero.length > 0
                    text: row.invoiceNumero
                    textColor: Theme.success
                    fill: Theme.tint(Theme.success, 0.1)
                }
                AppIcon {
                    Layout.rightMargin: 14
                    name: "more_vert"
                    size: 20
                    color: Theme.textSecondary
                }
            }
        }
    }

    AppText {
        objectName: "cajaEmpty"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: list.top
        anchors.topMargin: 48
        width: parent.width - 2 * screen.margin
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        visible: !caja.loading && list.count === 0
        text: caja.emptyText
        font: Theme.bodyLarge
        color: Theme.textSecondary
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    PullToRefresh {
        flickable: list
        onRefresh: caja.refresh()
    }

    FloatingActionButton {
        id: fab
        objectName: "addIncomeButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: fab.edgeMargin
        iconName: "add"
        tooltip: caja.addText
        onClicked: caja.openNew()
    }
}

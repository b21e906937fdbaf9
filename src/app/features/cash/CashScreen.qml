pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sanvira

// The workspace section "Caja chica": the month's total, the income entries (a row opens its
// actions) and the button that records a new one.
Item {
    id: screen

    readonly property int margin: Theme.pageMargin(width)

    CashScreenState {
        id: cash
    }

    LoadingIndicator {
        anchors.fill: parent
        visible: cash.loading
    }

    GradientCard {
        id: monthCard
        objectName: "cashMonthCard"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.topMargin: Theme.spacingXl
        anchors.leftMargin: screen.margin
        anchors.rightMargin: screen.margin
        visible: !cash.loading
        Accessible.name: cash.monthCaption + ": " + cash.monthTotalText

        RowLayout {
            anchors.fill: parent
            spacing: Theme.spacingL
            ColumnLayout {
                Layout.fillWidth: true
                spacing: Theme.spacingXs
                AppText {
                    Layout.fillWidth: true
                    text: cash.monthCaption
                    font: Theme.bodyMedium
                    color: Theme.textOnPrimary
                    elide: Text.ElideRight
                    Accessible.ignored: true
                }
                AppText {
                    objectName: "cashMonthTotal"
                    Layout.fillWidth: true
                    text: cash.monthTotalText
                    font: Theme.headlineLarge
                    color: Theme.textOnPrimary
                    elide: Text.ElideRight
                    Accessible.ignored: true
                }
            }
            Rectangle {
                implicitWidth: 52
                implicitHeight: 52
                radius: height / 2
                color: Theme.inverseSoft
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
        anchors.topMargin: Theme.spacingM
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: !cash.loading
        model: cash.model
        spacing: Theme.spacingS
        clip: true
        topMargin: Theme.spacingXs
        bottomMargin: fab.listClearance // the last row scrolls clear of the floating button
        Accessible.role: Accessible.List
        Accessible.name: "Ingresos"
        ScrollBar.vertical: ScrollBar {}

        delegate: ListRow {
            required property int index
            required title
            required subtitle
            required property string invoiceNumber
            objectName: "incomeRow_" + index
            x: screen.margin
            width: list.width - 2 * screen.margin
            implicitHeight: 68
            Accessible.name: title + ", " + subtitle + (invoiceNumber.length > 0 ? ", " + invoiceNumber : "")
            onClicked: cash.showActions(index)
            iconName: "payments"
            note: invoiceNumber
            noteColor: Theme.success
            noteFill: Theme.successFill
            trailingIcon: "more_vert"
        }
    }

    EmptyState {
        objectName: "cashEmpty"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: list.top
        anchors.topMargin: 48
        width: parent.width - 2 * screen.margin
        visible: !cash.loading && list.count === 0
        text: cash.emptyText
    }

    PullToRefresh {
        flickable: list
        onRefresh: cash.refresh()
    }

    FloatingActionButton {
        id: fab
        objectName: "addIncomeButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: fab.edgeMargin
        iconName: "add"
        tooltip: "Registrar ingreso"
        onClicked: cash.openNew()
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sanvira

// "Emitir comprobante SUNAT": boleta or factura, amount, description and the client, 420 wide and
// scrollable. For a factura the RUC can be looked up. It issues the receipt itself and closes
// with the backend's answer.
FormDialog {
    id: dialog
    objectName: "invoiceEmitDialog"

    readonly property InvoiceEmitState form: dialogState as InvoiceEmitState

    title: "Emitir comprobante SUNAT"
    submitText: "Emitir"
    cancelName: "invoiceEmitCancel"
    submitName: "invoiceEmitSubmit"
    submitting: form !== null && form.submitting
    onCancelRequested: form.cancel()
    onSubmitRequested: form.submit()
    // Not dismissed while the receipt is being issued: the answer would have nowhere to go.
    closePolicy: form && form.submitting ? Popup.NoAutoClose : Popup.CloseOnEscape | Popup.CloseOnPressOutside
    height: Math.min(implicitHeight, (parent ? parent.height : 800) - 32)

    Flickable {
        anchors.fill: parent
        implicitWidth: Math.min(420, (dialog.parent ? dialog.parent.width : 480) - 80)
        implicitHeight: column.implicitHeight + 4
        contentHeight: column.implicitHeight + 4
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollIndicator.vertical: ScrollIndicator {}

        ColumnLayout {
            id: column
            y: 2
            width: parent.width
            spacing: Theme.spacingMPlus

            // Boleta / Factura: exactly one chosen; switching relabels the client fields.
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 44
                radius: Theme.buttonRadius
                color: Theme.disabledFill
                border.width: 1
                border.color: Theme.hairline
                Accessible.role: Accessible.Grouping
                Accessible.name: "Tipo de comprobante"

                RowLayout {
                    anchors.fill: parent
                    anchors.margins: 3
                    spacing: 3
                    Repeater {
                        model: dialog.form ? dialog.form.kindOptions : []
                        delegate: RadioButton {
                            id: segment
                            required property var modelData
                            required property int index
                            objectName: "invoiceKind_" + modelData.code
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            padding: 0
                            spacing: 0
                            hoverEnabled: true
                            focusPolicy: Qt.StrongFocus
                            checked: dialog.form !== null && dialog.form.kindIndex === index
                            text: modelData.label
                            Accessible.name: modelData.label
                            onClicked: dialog.form.chooseKind(modelData.code)
                            indicator: null
                            contentItem: AppText {
                                text: segment.text
                                font: Theme.labelLarge
                                color: segment.checked ? Theme.textOnPrimary : Theme.primary
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                elide: Text.ElideRight
                                Accessible.ignored: true
                            }
                            background: Rectangle {
                                radius: Theme.buttonRadius - 2
                                color: segment.checked ? Theme.primary
                                     : segment.hovered ? Theme.hoverOverlay : "transparent"
                                border.width: segment.visualFocus ? 2 : 0
                                border.color: Theme.accent
                            }
                        }
                    }
                }
            }

            Item {
                Layout.fillWidth: true
                implicitHeight: amountField.implicitHeight
                AppTextField {
                    id: amountField
                    objectName: "invoiceAmountField"
                    anchors.fill: parent
                    focus: true
                    label: "Monto total (S/., con IGV)"
                    leadingIcon: "payments"
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    input.leftPadding: prefix.visible ? prefix.implicitWidth : 0
                    Component.onCompleted: text = dialog.form ? dialog.form.amount : ""
                    onEdited: dialog.form.amount = text
                }
                AppText {
                    id: prefix
                    x: amountField.input.x
                    y: amountField.input.y + amountField.input.topPadding
                    height: amountField.input.height - amountField.input.topPadding - amountField.input.bottomPadding
                    verticalAlignment: Text.AlignVCenter
                    visible: amountField.floating
                    text: "S/. "
                    font: Theme.bodyLarge
                    color: Theme.textSecondary
                    Accessible.ignored: true
                }
            }

            AppTextField {
                id: descriptionField
                objectName: "invoiceDescriptionField"
                Layout.fillWidth: true
                label: "Descripción"
                leadingIcon: "note_add"
                Component.onCompleted: text = dialog.form ? dialog.form.description : ""
                onEdited: dialog.form.description = text
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                AppTextField {
                    id: documentField
                    objectName: "invoiceDocumentField"
                    Layout.fillWidth: true
                    label: dialog.form ? dialog.form.documentLabel : ""
                    leadingIcon: "badge"
                    inputMethodHints: Qt.ImhDigitsOnly
                    Component.onCompleted: text = dialog.form ? dialog.form.documentNumber : ""
                    onEdited: dialog.form.documentNumber = text
                    onAccepted: if (dialog.form.offersRucLookup) dialog.form.lookupRuc()

                    Item {
                        visible: dialog.form !== null && dialog.form.offersRucLookup
                        implicitWidth: 40
                        implicitHeight: 40
                        IconButton {
                            objectName: "invoiceRucLookup"
                            anchors.fill: parent
                            visible: !ring.visible
                            iconName: "search"
                            iconColor: Theme.primary
                            tooltip: "Buscar RUC"
                            enabled: dialog.form !== null && !dialog.form.lookingUp
                            onClicked: dialog.form.lookupRuc()
                        }
                        Ring {
                            id: ring
                            anchors.centerIn: parent
                            size: 20
                            color: Theme.accent
                            visible: dialog.form !== null && dialog.form.lookingUp
                        }
                    }
                }
                FieldError {
                    objectName: "invoiceDocumentError"
                    Layout.fillWidth: true
                    text: dialog.form ? dialog.form.documentNumberError : ""
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                AppTextField {
                    id: nameField
                    objectName: "invoiceNameField"
                    Layout.fillWidth: true
                    label: dialog.form ? dialog.form.nameLabel : ""
                    leadingIcon: "person"
                    Component.onCompleted: text = dialog.form ? dialog.form.businessName : ""
                    onEdited: dialog.form.businessName = text
                }
                FieldError {
                    objectName: "invoiceNameError"
                    Layout.fillWidth: true
                    text: dialog.form ? dialog.form.businessNameError : ""
                }
            }

            // The fields show what the state holds when it changes on its own (a name found by the
            // RUC look-up); what the user types is already there.
            Connections {
                target: dialog.form
                function onFieldsChanged() {
                    if (amountField.text !== dialog.form.amount)
                        amountField.text = dialog.form.amount
                    if (descriptionField.text !== dialog.form.description)
                        descriptionField.text = dialog.form.description
                    if (documentField.text !== dialog.form.documentNumber)
                        documentField.text = dialog.form.documentNumber
                    if (nameField.text !== dialog.form.businessName) {
                        nameField.text = dialog.form.businessName
                        nameField.input.cursorPosition = 0 // a long legal name shows from its start
                    }
                }
            }

            AppText {
                Layout.fillWidth: true
                text: "Emisión vía ApisPeru · SUNAT"
                font: Theme.bodySmall
                color: Theme.textSecondary
                wrapMode: Text.Wrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}

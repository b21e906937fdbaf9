pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Sanvira

// "Facturación SUNAT (su clínica)": the clinic's tax identity, SUNAT environment, SOL
// credentials, signing certificate and series, and the button that registers the clinic with
// ApisPeru. Only a progress ring while it loads. Made anew with every load of its screen, whose
// draft keeps what was typed.
ModernCard {
    id: card

    // The clinic screen's, so what is typed outlives this card; none: the card's own values.
    property BillingConfigDraft draft: null

    Accessible.name: "Facturación SUNAT (su clínica)"

    BillingConfigCardState {
        id: billing
        draft: card.draft
    }

    // A child, not the contentItem: ids inside a contentItem keep it from being deferred.
    Item {
        width: parent.width
        implicitHeight: billing.loading ? 120 : form.implicitHeight
        implicitWidth: form.implicitWidth

        LoadingIndicator {
            anchors.fill: parent
            visible: billing.loading
        }

        ColumnLayout {
            id: form
            width: parent.width
            visible: !billing.loading
            spacing: Theme.spacingMPlus

            readonly property bool twoColumns: width >= 560

            AppText {
                Layout.fillWidth: true
                text: "Facturación SUNAT (su clínica)"
                font: Theme.titleLarge
                color: Theme.primary
                wrapMode: Text.Wrap
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            AppText {
                Layout.fillWidth: true
                Layout.topMargin: -Theme.spacingXsPlus
                text: billing.explanation
                font: Theme.bodyMedium
                color: Theme.textSecondary
                wrapMode: Text.Wrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            Rectangle {
                id: status
                objectName: "billingStatus"
                readonly property color tone: billing.ready ? Theme.success : Theme.orange
                Layout.maximumWidth: form.width
                implicitWidth: statusRow.implicitWidth + 24
                implicitHeight: statusRow.implicitHeight + 14
                radius: Theme.chipRadius
                color: Theme.softFill(tone)
                border.width: 1
                border.color: Theme.softBorder(tone)
                Accessible.role: Accessible.StaticText
                Accessible.name: billing.statusText

                RowLayout {
                    id: statusRow
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, parent.width - 24)
                    spacing: Theme.spacingS
                    AppIcon {
                        name: billing.ready ? "verified" : "info"
                        size: 18
                        color: status.tone
                    }
                    AppText {
                        Layout.fillWidth: true
                        text: billing.statusText
                        font: Theme.labelLarge
                        color: status.tone
                        elide: Text.ElideRight
                    }
                }
            }

            GridLayout {
                Layout.fillWidth: true
                columns: form.twoColumns ? 2 : 1
                columnSpacing: Theme.spacingMPlus
                rowSpacing: Theme.spacingMPlus
                AppTextField {
                    objectName: "billingRuc"
                    Layout.fillWidth: true
                    label: "RUC de la clínica *"
                    leadingIcon: "badge"
                    inputMethodHints: Qt.ImhDigitsOnly
                    text: billing.ruc
                    onEdited: billing.ruc = text
                }
                AppTextField {
                    objectName: "billingLegalName"
                    Layout.fillWidth: true
                    label: "Razón social *"
                    leadingIcon: "building"
                    text: billing.legalName
                    onEdited: billing.legalName = text
                }
                AppTextField {
                    objectName: "billingTradeName"
                    Layout.fillWidth: true
                    label: "Nombre comercial"
                    leadingIcon: "receipt"
                    text: billing.tradeName
                    onEdited: billing.tradeName = text
                }
                AppTextField {
                    objectName: "billingAddress"
                    Layout.fillWidth: true
                    label: "Dirección fiscal *"
                    leadingIcon: "location_pin"
                    text: billing.address
                    onEdited: billing.address = text
                }
                SelectField {
                    objectName: "billingEnvironment"
                    Layout.fillWidth: true
                    label: "Ambiente SUNAT"
                    leadingIcon: "globe"
                    options: billing.environmentOptions
                    currentIndex: billing.environmentIndex
                    fallbackText: billing.environment
                    onActivated: (index) => billing.chooseEnvironment(options[index].code)
                }
            }

            Heading {
                text: "Credenciales SOL secundario"
            }
            GridLayout {
                Layout.fillWidth: true
                columns: form.twoColumns ? 2 : 1
                columnSpacing: Theme.spacingMPlus
                rowSpacing: Theme.spacingMPlus
                AppTextField {
                    objectName: "billingSolUser"
                    Layout.fillWidth: true
                    label: "Usuario SOL"
                    leadingIcon: "person"
                    inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                    text: billing.solUser
                    onEdited: billing.solUser = text
                }
                AppTextField {
                    objectName: "billingSolPass"
                    Layout.fillWidth: true
                    label: billing.solPassLabel
                    leadingIcon: "lock"
                    echoMode: TextInput.Password
                    inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                    text: billing.solPass
                    onEdited: billing.solPass = text
                }
            }

            Heading {
                text: billing.certificateHeading
            }
            GridLayout {
                Layout.fillWidth: true
                columns: form.twoColumns ? 2 : 1
                columnSpacing: Theme.spacingMPlus
                rowSpacing: Theme.spacingMPlus
                IconTextButton {
                    objectName: "billingCertificate"
                    Layout.fillWidth: true
                    // The same basis as the field beside it, so the two columns stay equal.
                    Layout.preferredWidth: 320
                    Layout.preferredHeight: 56
                    filled: false
                    iconName: "upload"
                    text: billing.certificateButtonText
                    onClicked: billing.pickCertificate()
                }
                AppTextField {
                    objectName: "billingCertificatePassword"
                    Layout.fillWidth: true
                    label: "Contraseña del certificado"
                    leadingIcon: "lock"
                    echoMode: TextInput.Password
                    inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                    text: billing.certificatePassword
                    onEdited: billing.certificatePassword = text
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: Theme.spacingMPlus
                AppTextField {
                    objectName: "billingReceiptSeries"
                    Layout.fillWidth: true
                    label: "Serie boleta"
                    inputMethodHints: Qt.ImhUppercaseOnly
                    text: billing.receiptSeries
                    onEdited: billing.receiptSeries = text
                }
                AppTextField {
                    objectName: "billingInvoiceSeries"
                    Layout.fillWidth: true
                    label: "Serie factura"
                    inputMethodHints: Qt.ImhUppercaseOnly
                    text: billing.invoiceSeries
                    onEdited: billing.invoiceSeries = text
                }
            }

            IconTextButton {
                objectName: "billingSave"
                Layout.topMargin: Theme.spacingXs
                Layout.fillWidth: !form.twoColumns
                iconName: "rocket"
                busy: billing.saving
                text: "Registrar clínica en ApisPeru y activar"
                onClicked: billing.save()
            }
        }
    }

    component Heading: AppText {
        Layout.fillWidth: true
        Layout.topMargin: Theme.spacingXsPlus
        font: Theme.titleMedium
        color: Theme.text
        wrapMode: Text.Wrap
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
}

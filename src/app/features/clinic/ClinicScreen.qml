pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sanvira

// The workspace section "Clínica": for owners and administrators the clinic's data, online
// booking with its link, the billing card, the locations and the team; "Sin permiso" for the
// other roles. Every load replaces the whole content (the billing card is made anew on the
// screen's draft, so what was typed in it stays).
Item {
    id: screen

    readonly property int margin: Theme.pageMargin(width)

    ClinicScreenState {
        id: admin
    }

    LoadingIndicator {
        anchors.fill: parent
        visible: admin.view === "progress"
    }

    ModernCard {
        objectName: "clinicForbidden"
        anchors.centerIn: parent
        width: Math.min(420, screen.width - 2 * screen.margin)
        visible: admin.view === "forbidden"
        Accessible.name: admin.forbiddenTitle + ". " + admin.forbiddenText

        contentItem: ColumnLayout {
            spacing: Theme.spacingM
            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 56
                implicitHeight: 56
                radius: height / 2
                color: Theme.primaryWash
                AppIcon {
                    anchors.centerIn: parent
                    name: "lock"
                    size: 28
                    color: Theme.primary
                }
            }
            AppText {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: admin.forbiddenTitle
                font: Theme.titleLarge
                color: Theme.text
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            AppText {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: admin.forbiddenText
                font: Theme.bodyMedium
                color: Theme.textSecondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }

    ErrorView {
        objectName: "clinicError"
        anchors.centerIn: parent
        width: Math.min(420, screen.width - 2 * screen.margin)
        visible: admin.view === "error"
        spacing: Theme.spacingMPlus
        text: admin.errorText
        retryName: "clinicRetry"
        onRetry: admin.retry()
    }

    // The content is made anew by every load (a Repeater: Qt 6.4's Loader refuses a bound
    // component), so the billing card is too; its values live in the screen's draft.
    Repeater {
        model: admin.view === "content" ? 1 : 0
        delegate: Item {
            width: screen.width
            height: screen.height

            Flickable {
                id: flick
                objectName: "clinicContent"
                anchors.fill: parent
                contentWidth: width
                contentHeight: column.implicitHeight + 32
                clip: true
                ScrollBar.vertical: ScrollBar {}

                ColumnLayout {
                    id: column
                    width: flick.width
                    spacing: Theme.spacingL

                    ModernPageHeader {
                        Layout.fillWidth: true
                        Layout.leftMargin: screen.margin - 24
                        Layout.rightMargin: screen.margin - 24
                        title: "Administración de clínica"
                        subtitle: "Equipo, sedes y datos fiscales (base para SUNAT)"
                    }

                    ModernCard {
                        objectName: "clinicDataCard"
                        Layout.fillWidth: true
                        Layout.leftMargin: screen.margin
                        Layout.rightMargin: screen.margin
                        Accessible.name: "Datos de la clínica"

                        contentItem: ColumnLayout {
                            spacing: Theme.spacingXsPlus
                            SectionTitle {
                                text: "Datos de la clínica"
                            }
                            AppText {
                                Layout.fillWidth: true
                                text: admin.name
                                font: Theme.titleMedium
                                color: Theme.text
                                wrapMode: Text.Wrap
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }
                            AppText {
                                Layout.fillWidth: true
                                visible: admin.showRuc
                                text: admin.rucLine
                                font: Theme.bodyMedium
                                color: Theme.textSecondary
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }
                            AppText {
                                Layout.fillWidth: true
                                text: admin.email
                                font: Theme.bodyMedium
                                color: Theme.textSecondary
                                elide: Text.ElideRight
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }
                        }
                    }

                    ModernCard {
                        objectName: "clinicBookingCard"
                        Layout.fillWidth: true
                        Layout.leftMargin: screen.margin
                        Layout.rightMargin: screen.margin
                        Accessible.name: "Reservas online"

                        // A child, not the contentItem: ids inside a contentItem keep it from being deferred.
                        ColumnLayout {
                            width: parent.width
                            spacing: Theme.spacingSPlus
                            SectionTitle {
                                text: "Reservas online"
                            }
                            RowLayout {
                                Layout.fillWidth: true
                                spacing: Theme.spacingL
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: Theme.spacingXxs
                                    AppText {
                                        Layout.fillWidth: true
                                        text: "Permitir reservas públicas"
                                        font: Theme.bodyLarge
                                        color: Theme.text
                                        wrapMode: Text.Wrap
                                    }
                                    AppText {
                                        Layout.fillWidth: true
                                        text: admin.bookingSwitchSubtitle
                                        font: Theme.bodySmall
                                        color: Theme.textSecondary
                                        wrapMode: Text.Wrap
                                    }
                                }
                                AppSwitch {
                                    objectName: "bookingSwitch"
                                    text: "Permitir reservas públicas"
                                    Accessible.description: admin.bookingSwitchSubtitle
                                    checked: admin.onlineBooking
                                    onToggled: {
                                        // It moves only once the reload shows the stored value.
                                        const wanted = checked
                                        checked = Qt.binding(() => admin.onlineBooking)
                                        admin.setOnlineBooking(wanted)
                                    }
                                }
                            }
                            AppText {
                                objectName: "bookingHoursLine"
                                Layout.fillWidth: true
                                Layout.topMargin: Theme.spacingXs
                                text: admin.hoursLine
                                font: Theme.bodyMedium
                                color: Theme.textSecondary
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }
                            AppText {
                                Layout.fillWidth: true
                                text: admin.openDaysTitle
                                font: Theme.labelLarge
                                color: Theme.textSecondary
                            }
                            Flow {
                                objectName: "openDays"
                                Layout.fillWidth: true
                                spacing: Theme.spacingS
                                Accessible.role: Accessible.Grouping
                                Accessible.name: admin.openDaysTitle
                                Repeater {
                                    model: admin.dayChips
                                    delegate: AbstractButton {
                                        id: dayChip
                                        required property var modelData
                                        objectName: "dayChip_" + modelData.day
                                        text: modelData.label
                                        checkable: true
                                        checked: modelData.checked
                                        enabled: !admin.savingDays
                                        implicitWidth: 44
                                        implicitHeight: 40
                                        hoverEnabled: true
                                        focusPolicy: Qt.StrongFocus
                                        Accessible.role: Accessible.CheckBox
                                        Accessible.name: modelData.name
                                        Accessible.checkable: true
                                        Accessible.checked: checked
                                        onToggled: {
                                            // Like the switches: it shows the stored value once the reply is in.
                                            const wanted = checked
                                            checked = Qt.binding(() => dayChip.modelData.checked)
                                            admin.setDayOpen(modelData.day, wanted)
                                        }

                                        contentItem: AppText {
                                            text: dayChip.text
                                            font: Theme.labelLarge
                                            color: dayChip.checked ? Theme.textOnPrimary : dayChip.enabled ? Theme.primary : Theme.disabledText
                                            horizontalAlignment: Text.AlignHCenter
                                            verticalAlignment: Text.AlignVCenter
                                            Accessible.ignored: true
                                        }
                                        background: Rectangle {
                                            radius: Theme.chipRadius + 2
                                            color: dayChip.checked ? Theme.primary
                                                                   : dayChip.down ? Theme.primaryStrong
                                                                                  : dayChip.hovered ? Theme.primaryWash : Theme.surface
                                            border.width: dayChip.visualFocus ? 2 : 1
                                            border.color: dayChip.visualFocus ? Theme.accent : dayChip.checked ? Theme.primary : Theme.hairline
                                        }
                                    }
                                }
                            }
                            RowLayout {
                                Layout.fillWidth: true
                                spacing: Theme.spacingL
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: Theme.spacingXxs
                                    AppText {
                                        Layout.fillWidth: true
                                        text: admin.holidaysSwitchText
                                        font: Theme.bodyLarge
                                        color: Theme.text
                                        wrapMode: Text.Wrap
                                    }
                                    AppText {
                                        Layout.fillWidth: true
                                        text: admin.holidaysSwitchSubtitle
                                        font: Theme.bodySmall
                                        color: Theme.textSecondary
                                        wrapMode: Text.Wrap
                                    }
                                }
                                AppSwitch {
                                    objectName: "holidaysSwitch"
                                    text: admin.holidaysSwitchText
                                    Accessible.description: admin.holidaysSwitchSubtitle
                                    enabled: !admin.savingDays
                                    checked: admin.openOnHolidays
                                    onToggled: {
                                        const wanted = checked
                                        checked = Qt.binding(() => admin.openOnHolidays)
                                        admin.setOpenOnHolidays(wanted)
                                    }
                                }
                            }
                            AppDivider {
                                Layout.fillWidth: true
                                Layout.topMargin: Theme.spacingXs
                                visible: admin.hasBookingLink
                            }
                            RowLayout {
                                Layout.fillWidth: true
                                visible: admin.hasBookingLink
                                spacing: Theme.spacingS
                                AppText {
                                    text: "Enlace de reserva"
                                    font: Theme.labelLarge
                                    color: Theme.textSecondary
                                }
                                AppChip {
                                    objectName: "bookingLinkInactive"
                                    visible: !admin.onlineBooking
                                    text: admin.inactiveLinkText
                                    textColor: Theme.textSecondary
                                    fill: Theme.neutralFill
                                }
                                Item {
                                    Layout.fillWidth: true
                                }
                            }
                            Flow {
                                Layout.fillWidth: true
                                visible: admin.hasBookingLink
                                spacing: Theme.spacingM
                                TextEdit {
                                    objectName: "bookingLink"
                                    width: Math.min(implicitWidth, parent.width)
                                    readOnly: true
                                    selectByMouse: true
                                    textFormat: TextEdit.PlainText
                                    wrapMode: TextEdit.WrapAnywhere
                                    text: admin.bookingUrl
                                    font: Theme.bodyMedium
                                    // Greyed while online booking is off: the page no longer takes bookings.
                                    color: admin.onlineBooking ? Theme.primary : Theme.disabledText
                                    selectionColor: Theme.accent
                                    selectedTextColor: Theme.textOnPrimary
                                    Accessible.role: Accessible.EditableText
                                    Accessible.readOnly: true
                                    Accessible.name: "Enlace de reserva" + (admin.onlineBooking ? "" : " (" + admin.inactiveLinkText + ")") + ": " + text
                                    height: Math.max(implicitHeight, copyButton.height)
                                    verticalAlignment: TextEdit.AlignVCenter
                                }
                                // A link that takes no bookings is not offered for sharing.
                                IconTextButton {
                                    id: copyButton
                                    objectName: "copyBookingLink"
                                    visible: admin.onlineBooking
                                    filled: false
                                    iconName: "copy"
                                    text: "Copiar enlace"
                                    onClicked: admin.copyLink()
                                }
                            }
                        }
                    }

                    BillingConfigCard {
                        objectName: "billingConfigCard"
                        draft: admin.billingDraft
                        Layout.fillWidth: true
                        Layout.leftMargin: screen.margin
                        Layout.rightMargin: screen.margin
                    }

                    ListHeader {
                        Layout.topMargin: Theme.spacingS
                        Layout.leftMargin: screen.margin
                        Layout.rightMargin: screen.margin
                        title: admin.locationsHeader
                        IconTextButton {
                            objectName: "newLocation"
                            filled: false
                            iconName: "add"
                            text: "Nueva sede"
                            onClicked: admin.addLocation()
                        }
                    }

                    Repeater {
                        model: admin.locations
                        delegate: ModernCard {
                            id: locationCard
                            required property var modelData
                            Layout.fillWidth: true
                            Layout.leftMargin: screen.margin
                            Layout.rightMargin: screen.margin
                            padding: Theme.spacingMPlus
                            Accessible.role: Accessible.ListItem
                            Accessible.name: modelData.title + ", " + modelData.subtitle

                            contentItem: RowLayout {
                                spacing: Theme.spacingMPlus
                                Rectangle {
                                    implicitWidth: 40
                                    implicitHeight: 40
                                    radius: Theme.radiusM
                                    color: Theme.accentSoft
                                    AppIcon {
                                        anchors.centerIn: parent
                                        name: locationCard.modelData.icon
                                        size: 20
                                        color: Theme.primary
                                    }
                                }
                                TwoLines {
                                    Layout.fillWidth: true
                                    title: locationCard.modelData.title
                                    subtitle: locationCard.modelData.subtitle
                                }
                            }
                        }
                    }

                    ListHeader {
                        Layout.topMargin: Theme.spacingS
                        Layout.leftMargin: screen.margin
                        Layout.rightMargin: screen.margin
                        title: admin.membersHeader
                        IconTextButton {
                            objectName: "inviteMember"
                            iconName: "person_add"
                            text: "Invitar"
                            onClicked: admin.inviteMember()
                        }
                    }

                    Repeater {
                        model: admin.members
                        delegate: ModernCard {
                            id: memberCard
                            required property var modelData
                            Layout.fillWidth: true
                            Layout.leftMargin: screen.margin
                            Layout.rightMargin: screen.margin
                            padding: Theme.spacingMPlus
                            Accessible.role: Accessible.ListItem
                            Accessible.name: modelData.title + ", " + modelData.subtitle

                            contentItem: RowLayout {
                                spacing: Theme.spacingMPlus
                                Rectangle {
                                    implicitWidth: 40
                                    implicitHeight: 40
                                    radius: height / 2
                                    color: Theme.primary
                                    AppText {
                                        anchors.centerIn: parent
                                        text: memberCard.modelData.initial
                                        font: Theme.titleMedium
                                        color: Theme.textOnPrimary
                                        Accessible.ignored: true
                                    }
                                }
                                TwoLines {
                                    Layout.fillWidth: true
                                    title: memberCard.modelData.title
                                    subtitle: memberCard.modelData.subtitle
                                }
                            }
                        }
                    }
                }
            }

            PullToRefresh {
                flickable: flick
                onRefresh: admin.refresh()
            }
        }
    }

    // A card's title line.
    component SectionTitle: AppText {
        Layout.fillWidth: true
        Layout.bottomMargin: Theme.spacingXs
        font: Theme.titleLarge
        color: Theme.primary
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    // "Sedes (N)" / "Equipo (N)" with its button at the end.
    component ListHeader: RowLayout {
        id: listHeader
        property string title
        default property alias actions: slot.data
        Layout.fillWidth: true
        spacing: Theme.spacingM
        AppText {
            Layout.fillWidth: true
            text: listHeader.title
            font: Theme.titleLarge
            color: Theme.text
            elide: Text.ElideRight
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Row {
            id: slot
        }
    }

    // A row's title and subtitle.
    component TwoLines: ColumnLayout {
        id: lines
        property string title
        property string subtitle
        spacing: Theme.spacingXxs
        AppText {
            Layout.fillWidth: true
            text: lines.title
            font: Theme.titleMedium
            color: Theme.text
            elide: Text.ElideRight
        }
        AppText {
            Layout.fillWidth: true
            text: lines.subtitle
            font: Theme.bodyMedium
            color: Theme.textSecondary
            elide: Text.ElideRight
        }
    }
}

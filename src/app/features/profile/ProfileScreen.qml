pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sanvira

// The workspace section "Ajustes": the clinic's branding with its logo ("Marca blanca") and the
// user's professional data. A picked or removed logo shows at once and is sent with "Guardar
// perfil".
Item {
    id: screen

    readonly property int margin: Theme.pageMargin(width)

    ProfileScreenState {
        id: profile
    }

    LoadingIndicator {
        anchors.fill: parent
        visible: profile.loading
    }

    Flickable {
        id: flick
        objectName: "profileContent"
        anchors.fill: parent
        visible: !profile.loading
        contentWidth: width
        contentHeight: column.implicitHeight + 40
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            // A form reads best at a bounded width.
            width: Math.min(flick.width - 2 * screen.margin, 720)
            x: screen.margin
            y: Theme.spacingXl
            spacing: Theme.spacingL

            AppText {
                Layout.fillWidth: true
                text: "Ajustes del policlínico"
                font: Theme.headlineMedium
                color: Theme.text
                wrapMode: Text.Wrap
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            AppText {
                Layout.fillWidth: true
                Layout.topMargin: -Theme.spacingS
                text: profile.intro
                font: Theme.bodyMedium
                color: Theme.textSecondary
                wrapMode: Text.Wrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            ModernCard {
                objectName: "brandCard"
                Layout.fillWidth: true
                visible: !profile.ownNameOnly
                Accessible.name: "Marca blanca"

                contentItem: ColumnLayout {
                    spacing: Theme.spacingMPlus
                    AppText {
                        Layout.fillWidth: true
                        text: "Marca blanca"
                        font: Theme.titleLarge
                        color: Theme.primary
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                    AppLogo {
                        objectName: "logoPreview"
                        Layout.alignment: Qt.AlignHCenter
                        size: 88
                        radius: Theme.radiusL
                        logoData: profile.logo
                    }
                    Flow {
                        Layout.alignment: Qt.AlignHCenter
                        Layout.maximumWidth: parent.width
                        spacing: Theme.spacingSPlus
                        IconTextButton {
                            objectName: "pickLogo"
                            iconName: "upload"
                            filled: false
                            busy: profile.picking
                            text: profile.logoButtonText
                            onClicked: profile.pickLogo()
                        }
                        IconTextButton {
                            objectName: "removeLogo"
                            visible: profile.hasLogo
                            iconName: "delete"
                            filled: false
                            text: "Quitar"
                            onClicked: profile.removeLogo()
                        }
                    }
                    AppText {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: profile.logoHint
                        font: Theme.bodySmall
                        color: Theme.textSecondary
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    AppTextField {
                        objectName: "clinicNameField"
                        Layout.fillWidth: true
                        label: "Nombre de la clínica / policlínico"
                        leadingIcon: "building"
                        text: profile.clinicName
                        onEdited: profile.clinicName = text
                    }
                    AppTextField {
                        objectName: "taglineField"
                        Layout.fillWidth: true
                        label: "Eslogan (ej. Medicina integral)"
                        leadingIcon: "edit"
                        text: profile.clinicTagline
                        onEdited: profile.clinicTagline = text
                    }
                }
            }

            ModernCard {
                objectName: "professionalCard"
                Layout.fillWidth: true
                Accessible.name: profile.nameLabel

                // A child, not the contentItem: ids inside a contentItem keep it from being deferred.
                ColumnLayout {
                    width: parent.width
                    spacing: Theme.spacingMPlus
                    ReadOnlyLine {
                        objectName: "profileEmail"
                        visible: profile.hasEmail
                        icon: "mail"
                        label: "Correo"
                        value: profile.email
                    }
                    AppDivider {
                        Layout.fillWidth: true
                        visible: profile.hasEmail
                    }
                    AppTextField {
                        objectName: "nameField"
                        Layout.fillWidth: true
                        label: profile.nameLabel
                        leadingIcon: "person"
                        text: profile.name
                        onEdited: profile.name = text
                    }
                    AppTextField {
                        objectName: "specialtyField"
                        Layout.fillWidth: true
                        visible: !profile.ownNameOnly
                        label: "Especialidad principal"
                        leadingIcon: "medical_services"
                        text: profile.specialty
                        onEdited: profile.specialty = text
                    }
                    AppTextField {
                        id: cmpField
                        objectName: "cmpField"
                        Layout.fillWidth: true
                        visible: !profile.ownNameOnly
                        label: "CMP / Colegiatura"
                        leadingIcon: "badge"
                        text: profile.cmp
                        input.placeholderText: cmpField.input.activeFocus ? "Ej. 123456" : ""
                        onEdited: profile.cmp = text
                    }
                    AppTextField {
                        objectName: "signatureField"
                        Layout.fillWidth: true
                        visible: !profile.ownNameOnly
                        label: "Nombre para firma en receta"
                        leadingIcon: "edit"
                        text: profile.doctorSignature
                        onEdited: profile.doctorSignature = text
                    }
                    ReadOnlyLine {
                        objectName: "profileRole"
                        icon: "verified"
                        label: "Rol asignado"
                        value: profile.roleLabel
                    }
                    FilledButton {
                        objectName: "saveProfile"
                        Layout.fillWidth: true
                        Layout.topMargin: Theme.spacingXs
                        enabled: !profile.saving
                        busy: profile.saving
                        text: "Guardar perfil"
                        onClicked: profile.save()
                    }
                }
            }
        }
    }

    // A read-only line: an icon, its label small above the value.
    component ReadOnlyLine: RowLayout {
        id: line
        property string icon
        property string label
        property string value
        Layout.fillWidth: true
        spacing: Theme.spacingMPlus
        Accessible.role: Accessible.StaticText
        Accessible.name: label + ": " + value
        AppIcon {
            name: line.icon
            size: 20
            color: Theme.textSecondary
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: Theme.spacingXxs
            AppText {
                Layout.fillWidth: true
                text: line.label
                font: Theme.bodySmall
                color: Theme.textSecondary
            }
            AppText {
                Layout.fillWidth: true
                text: line.value
                font: Theme.bodyLarge
                color: Theme.text
                elide: Text.ElideRight
            }
        }
    }
}

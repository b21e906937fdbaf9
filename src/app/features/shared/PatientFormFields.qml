import QtQuick
import QtQuick.Layouts
import Sanvira

// The patient fields: name, document type, document number (label, hint, keyboard, filters and
// check follow the type) and phone. The form state keeps the values; checks run on save.
ColumnLayout {
    id: fields

    property PatientFormState form

    spacing: Theme.spacingMPlus

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 0
        AppTextField {
            id: nameField
            objectName: "patientNameField"
            Layout.fillWidth: true
            label: "Nombre completo"
            leadingIcon: "person"
            text: fields.form ? fields.form.name : ""
            focus: true
            onEdited: fields.form.name = text
        }
        FieldError {
            Layout.fillWidth: true
            text: fields.form ? fields.form.nameError : ""
        }
    }

    SelectField {
        objectName: "patientTypeField"
        Layout.fillWidth: true
        label: "Tipo de documento"
        leadingIcon: "badge"
        options: fields.form ? fields.form.typeOptions : []
        currentIndex: fields.form ? fields.form.typeIndex : -1
        fallbackText: fields.form ? fields.form.documentType : ""
        onActivated: (index) => fields.form.chooseType(options[index].code)
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 0
        AppTextField {
            id: numberField
            objectName: "patientNumberField"
            Layout.fillWidth: true
            label: fields.form ? fields.form.numberLabel : ""
            leadingIcon: "pin"
            inputMethodHints: fields.form && fields.form.numberNumericOnly ? Qt.ImhDigitsOnly : Qt.ImhNoPredictiveText
            Component.onCompleted: text = fields.form ? fields.form.documentNumber : ""
            onEdited: {
                const kept = fields.form.editDocumentNumber(text)
                if (kept !== text)
                    text = kept
            }
        }
        // The type's hint in the empty field, once the label has risen.
        Binding {
            target: numberField.input
            property: "placeholderText"
            value: numberField.input.activeFocus && fields.form ? fields.form.numberHint : ""
        }
        FieldError {
            Layout.fillWidth: true
            text: fields.form ? fields.form.documentNumberError : ""
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 0
        AppTextField {
            id: phoneField
            objectName: "patientPhoneField"
            Layout.fillWidth: true
            label: "Teléfono / WhatsApp"
            leadingIcon: "phone"
            inputMethodHints: Qt.ImhDialableCharactersOnly
            Component.onCompleted: text = fields.form ? fields.form.phone : ""
            onEdited: {
                const kept = fields.form.editPhone(text)
                if (kept !== text)
                    text = kept
            }
        }
        Binding {
            target: phoneField.input
            property: "placeholderText"
            value: phoneField.input.activeFocus && "9 dígitos (celular)"
        }
        FieldError {
            Layout.fillWidth: true
            text: fields.form ? fields.form.phoneError : ""
        }
    }
}

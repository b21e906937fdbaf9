pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sanvira

// "Nueva atención (SOAP)" / "Editar atención (SOAP)": the patient (when there is a choice), the
// tabs "SOAP", "Signos", "CIE-10" and "Receta", and "Cancelar" / the save button. It only collects
// the record: the screen that opened it sends it.
FormDialog {
    id: dialog

    readonly property ClinicalRecordFormState form: dialogState as ClinicalRecordFormState
    readonly property real hostWidth: parent ? parent.width : 640
    readonly property real hostHeight: parent ? parent.height : 800

    title: form ? form.title : ""
    submitText: form ? form.submitText : ""
    cancelName: "recordFormCancel"
    submitName: "recordFormSubmit"
    onCancelRequested: form.requestClose()
    onSubmitRequested: form.submit()
    // Esc, a click outside and "Cancelar" ask the state, which asks before discarding changes.
    closePolicy: Popup.NoAutoClose
    padding: Theme.pageMargin(hostWidth)

    onOpened: {
        // The first keystrokes land in the first text of the consultation.
        if (form && form.tab === 0)
            firstField.takeFocus()
    }

    Shortcut {
        sequence: "Esc"
        enabled: dialog.opened && dialog.form !== null && !dialog.form.covered && !patientField.listOpen
        onActivated: dialog.form.requestClose()
    }
    // A click outside the dialog (on the scrim) asks too; one inside is the form's own. It asks once
    // the click is over, so that the release does not land on the question.
    function outside(point: point): bool {
        const local = dialog.background.mapFromItem(null, point.x, point.y)
        return !dialog.background.contains(local)
    }
    property bool pressedOutside: false
    PressWatcher {
        window: dialog.opened ? dialog.contentItem.Window.window : null
        onPressed: (point) => {
            dialog.pressedOutside = dialog.opened && dialog.form !== null && !dialog.form.covered &&
                    !patientField.listOpen && dialog.background !== null && dialog.outside(point)
        }
        onReleased: (point) => {
            if (dialog.pressedOutside && dialog.outside(point))
                askLater.restart()
            dialog.pressedOutside = false
        }
    }
    Timer {
        id: askLater
        interval: 0
        onTriggered: if (dialog.opened && dialog.form && !dialog.form.covered) dialog.form.requestClose()
    }

    // Enter in a one-line field (a vital, the code) moves on to the next field.
    function moveOnFrom(event: KeyEvent) {
        const current = dialog.contentItem.Window.activeFocusItem
        const next = current ? current.nextItemInFocusChain(true) : null
        if (!next)
            return
        event.accepted = true
        next.forceActiveFocus(Qt.TabFocusReason)
    }

    // The dialog's only child, so the dialog takes its size: 560 × 520, less on small windows.
    Item {
        id: body
        anchors.fill: parent
        implicitWidth: Math.min(560, dialog.hostWidth - 2 * dialog.padding - 24)
        implicitHeight: Math.min(520, dialog.hostHeight - 190)

        ColumnLayout {
            anchors.fill: parent
            spacing: Theme.spacingM

            PatientSearchField {
                id: patientField
                objectName: "recordPatientField"
                Layout.fillWidth: true
                visible: dialog.form ? dialog.form.hasPatientChoice : false
                label: dialog.form ? dialog.form.label("paciente") : ""
                leadingIcon: "person"
                options: dialog.form ? dialog.form.patientOptions : []
                currentIndex: dialog.form ? dialog.form.patientIndex : -1
                errorText: dialog.form ? dialog.form.patientError : ""
                onActivated: (index) => dialog.form.choosePatient(index)
            }

            TabBar {
                id: tabs
                objectName: "recordTabs"
                Layout.fillWidth: true
                currentIndex: dialog.form ? dialog.form.tab : 0
                onCurrentIndexChanged: if (dialog.form) dialog.form.tab = currentIndex
                background: Rectangle {
                    color: Theme.surface
                    AppDivider {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                    }
                }

                Repeater {
                    model: dialog.form ? dialog.form.tabTitles : []
                    delegate: TabButton {
                        id: tab
                        required property string modelData
                        required property int index
                        objectName: "recordTab_" + index
                        text: modelData
                        implicitHeight: 44
                        hoverEnabled: true
                        Accessible.name: modelData
                        contentItem: AppText {
                            text: tab.text
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            elide: Text.ElideRight
                            font: Theme.labelLarge
                            color: tab.checked ? Theme.primary : Theme.textSecondary
                        }
                        background: Rectangle {
                            color: tab.hovered ? Theme.hoverOverlay : Theme.surface
                            Rectangle {
                                anchors.left: parent.left
                                anchors.right: parent.right
                                anchors.bottom: parent.bottom
                                height: 3
                                radius: height / 2
                                color: Theme.accent
                                visible: tab.checked
                            }
                        }
                    }
                }
            }

            StackLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                currentIndex: tabs.currentIndex

                // SOAP
                Flickable {
                    clip: true
                    contentHeight: soap.implicitHeight + 8
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollIndicator.vertical: ScrollIndicator {}
                    ColumnLayout {
                        id: soap
                        y: Theme.spacingXs
                        width: parent.width
                        spacing: Theme.spacingM
                        RecordTextField { id: firstField; form: dialog.form; key: "antecedentes"; lines: 2 }
                        RecordTextField {
                            form: dialog.form
                            key: "subjetivo"
                            lines: 3
                            errorText: dialog.form ? dialog.form.subjectiveError : ""
                        }
                        RecordTextField { form: dialog.form; key: "objetivo"; lines: 3 }
                        RecordTextField {
                            form: dialog.form
                            key: "analisis"
                            lines: 2
                            errorText: dialog.form ? dialog.form.assessmentError : ""
                        }
                        RecordTextField { form: dialog.form; key: "plan"; lines: 2 }
                    }
                }

                // Signos
                Flickable {
                    clip: true
                    contentHeight: signs.implicitHeight + 8
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollIndicator.vertical: ScrollIndicator {}
                    ColumnLayout {
                        id: signs
                        y: Theme.spacingXs
                        width: parent.width
                        spacing: Theme.spacingM
                        Keys.onReturnPressed: (event) => dialog.moveOnFrom(event)
                        Keys.onEnterPressed: (event) => dialog.moveOnFrom(event)
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: Theme.spacingM
                            VitalField { objectName: "vital_pesoKg"; form: dialog.form; key: "pesoKg" }
                            VitalField { objectName: "vital_tallaCm"; form: dialog.form; key: "tallaCm" }
                        }
                        // The body mass index follows the typing.
                        Rectangle {
                            objectName: "bodyMassIndexLine"
                            Layout.fillWidth: true
                            visible: bmi.text.length > 0
                            implicitHeight: 40
                            radius: Theme.chipRadius
                            color: Theme.accentWash
                            AppText {
                                id: bmi
                                anchors.verticalCenter: parent.verticalCenter
                                x: Theme.spacingMPlus
                                text: dialog.form ? dialog.form.bodyMassIndexLine : ""
                                font: Theme.labelLarge
                                color: Theme.primary
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: Theme.spacingM
                            VitalField { objectName: "vital_presionArterial"; form: dialog.form; key: "presionArterial" }
                            VitalField { objectName: "vital_fc"; form: dialog.form; key: "fc" }
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: Theme.spacingM
                            VitalField { objectName: "vital_fr"; form: dialog.form; key: "fr" }
                            VitalField { objectName: "vital_temperatura"; form: dialog.form; key: "temperatura" }
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: Theme.spacingM
                            VitalField { objectName: "vital_spo2"; form: dialog.form; key: "spo2" }
                            // SpO₂ stands alone, as wide as the fields above.
                            Item { Layout.fillWidth: true; Layout.preferredWidth: 1; implicitHeight: 1 }
                        }
                    }
                }

                // CIE-10: the principal diagnosis, then the secondary ones.
                Flickable {
                    clip: true
                    contentHeight: codes.implicitHeight + 8
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollIndicator.vertical: ScrollIndicator {}
                    ColumnLayout {
                        id: codes
                        y: Theme.spacingXs
                        width: parent.width
                        spacing: Theme.spacingM
                        Cie10PickerField {
                            id: code
                            Layout.fillWidth: true
                            Keys.onReturnPressed: (event) => dialog.moveOnFrom(event)
                            Keys.onEnterPressed: (event) => dialog.moveOnFrom(event)
                            label: dialog.form ? dialog.form.label("cie10") : ""
                            hint: dialog.form ? dialog.form.label("cie10Hint") : ""
                            searchText: dialog.form ? dialog.form.label("cie10Search") : ""
                            code: dialog.form ? dialog.form.cie10 : ""
                            description: dialog.form ? dialog.form.cie10Description : ""
                            errorText: dialog.form ? dialog.form.cie10Error : ""
                            onCodeEdited: (text) => dialog.form.setValue("cie10", text)
                            onSearchRequested: dialog.form.openPicker()
                        }
                        SecondaryDiagnosesField {
                            Layout.fillWidth: true
                            title: dialog.form ? dialog.form.label("cie10Secundarios") : ""
                            emptyText: dialog.form ? dialog.form.label("cie10SecundariosVacio") : ""
                            addText: dialog.form ? dialog.form.label("cie10Agregar") : ""
                            entries: dialog.form ? dialog.form.secondaryDiagnoses : []
                            errorText: dialog.form ? dialog.form.secondaryError : ""
                            onAddRequested: dialog.form.addSecondary()
                            onRemoveRequested: (index) => dialog.form.removeSecondary(index)
                        }
                    }
                }

                // Receta
                Flickable {
                    clip: true
                    contentHeight: prescription.implicitHeight + 8
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollIndicator.vertical: ScrollIndicator {}
                    ColumnLayout {
                        id: prescription
                        y: Theme.spacingXs
                        width: parent.width
                        spacing: Theme.spacingM
                        RecordTextField { form: dialog.form; key: "prescripcion"; lines: 4 }
                        RecordTextField { form: dialog.form; key: "indicaciones"; lines: 3 }
                    }
                }
            }
        }
    }
}

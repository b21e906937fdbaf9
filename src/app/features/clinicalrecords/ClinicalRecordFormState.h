#pragma once

#include "domain/ClinicalRecords.h"
#include "ui/DialogState.h"

#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class ScreenState;

// The state behind ClinicalRecordFormDialog.qml: the sixteen texts, the secondary diagnoses, the
// patient, the tab shown, the BMI line, the checks on save and the ICD-10 picker. It only collects the record: a save that
// passes the checks closes the dialog with the form kept for the caller, which sends it.
class ClinicalRecordFormState : public DialogState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the clinical history, the patient page and a record's page")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString submitText READ submitText CONSTANT)
    Q_PROPERTY(QStringList tabTitles READ tabTitles CONSTANT)
    Q_PROPERTY(QVariantMap labels READ labels CONSTANT)
    Q_PROPERTY(QVariantMap units READ units CONSTANT)
    Q_PROPERTY(bool hasPatientChoice READ hasPatientChoice CONSTANT)
    Q_PROPERTY(QVariantList patientOptions READ patientOptions CONSTANT)
    Q_PROPERTY(int patientIndex READ patientIndex NOTIFY changed)
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY tabChanged)
    Q_PROPERTY(QString bodyMassIndexLine READ bodyMassIndexLine NOTIFY changed)
    Q_PROPERTY(QString cie10 READ cie10 NOTIFY changed)
    Q_PROPERTY(QString cie10Description READ cie10Description NOTIFY changed)
    Q_PROPERTY(QVariantList secondaryDiagnoses READ secondaryDiagnoses NOTIFY changed)
    Q_PROPERTY(QString secondaryError READ secondaryError NOTIFY changed)
    Q_PROPERTY(QString patientError READ patientError NOTIFY errorsChanged)
    Q_PROPERTY(QString subjectiveError READ subjectiveError NOTIFY errorsChanged)
    Q_PROPERTY(QString assessmentError READ assessmentError NOTIFY errorsChanged)
    Q_PROPERTY(QString cie10Error READ cie10Error NOTIFY errorsChanged)
    Q_PROPERTY(QVariantMap vitalErrors READ vitalErrors NOTIFY errorsChanged)
    Q_PROPERTY(bool searching READ searching NOTIFY searchingChanged)
    Q_PROPERTY(bool hasChanges READ hasChanges NOTIFY changed)
    Q_PROPERTY(bool covered READ covered NOTIFY coveredChanged)

public:
    ClinicalRecordFormState(ClinicalRecordForm form, JsonList patients, QObject* parent = nullptr);

    QString title() const { return m_form.title(); }
    QString submitText() const { return m_form.submitLabel(); }
    QStringList tabTitles() const { return ClinicalRecordForm::tabTitles(); }
    // Field labels and vital units by key ("subjetivo", "pesoKg", …; "paciente").
    QVariantMap labels() const;
    QVariantMap units() const;
    Q_INVOKABLE QString label(const QString& key) const { return labels().value(key).toString(); }
    Q_INVOKABLE QString unit(const QString& key) const { return units().value(key).toString(); }
    bool hasPatientChoice() const { return m_form.hasPatientChoice(); }
    QVariantList patientOptions() const { return m_patientOptions; }
    int patientIndex() const { return m_form.patientIndex(m_patients); }
    int tab() const { return int(m_form.tab); }
    void setTab(int tab);
    QString bodyMassIndexLine() const { return m_form.bodyMassIndexLine(); }
    QString cie10() const { return m_form.cie10; }
    QString cie10Description() const { return m_form.cie10Description; }
    // The secondary diagnoses as listed under the principal one: [{code, text: "E11.9 — …",
    // removeName: "Quitar E11.9"}] in order.
    QVariantList secondaryDiagnoses() const;
    // Why the last pick was not added ("Ese diagnóstico ya está en la consulta"); cleared by the
    // next pick or removal.
    QString secondaryError() const { return m_secondaryError; }
    QString patientError() const { return m_errors.patient.value_or(QString()); }
    QString subjectiveError() const { return m_errors.subjective.value_or(QString()); }
    QString assessmentError() const { return m_errors.assessment.value_or(QString()); }
    QString cie10Error() const { return m_errors.cie10.value_or(QString()); }
    // The message under each vital a save found implausible, by key ("pesoKg", …).
    QVariantMap vitalErrors() const;
    bool searching() const { return m_searching; }

    // The text of a field by its key, as typed; setting it follows every keystroke. The code
    // ("cie10") goes through ClinicalRecordForm::setCie10: a catalogue code brings its description,
    // anything else clears it.
    Q_INVOKABLE QString value(const QString& key) const;
    Q_INVOKABLE void setValue(const QString& key, const QString& text);
    Q_INVOKABLE void choosePatient(int index);
    // Runs the checks; closes answering true when they pass. A blocked save shows the first tab
    // holding a message (ClinicalRecordForm::tabAfterBlockedSave), with everything typed kept.
    Q_INVOKABLE bool submit();
    // Closes at once, whatever was typed (after "Descartar", or from code).
    Q_INVOKABLE void cancel() { finish(); }
    // "Cancelar", Esc and a click outside: an untouched form closes at once; one holding changes
    // asks "¿Descartar los cambios?" first and stays open on "Seguir editando".
    Q_INVOKABLE void requestClose() { _requestClose(); }
    // Whether any text or the patient differs from the values the form opened with (or from
    // `baseline`, the values a retried form started from).
    bool hasChanges() const;
    void setBaseline(const ClinicalRecordForm& baseline) { m_baseline = baseline; Q_EMIT changed(); }
    // The question or the ICD-10 picker is open over the form: Esc and clicks belong to it.
    bool covered() const { return m_asking || m_picking; }
    // The ICD-10 picker, opened on the code typed so far.
    Q_INVOKABLE void openPicker() { _openPicker(); }
    // "Agregar diagnóstico": the same picker, its pick added to the secondary diagnoses.
    Q_INVOKABLE void addSecondary() { _addSecondary(); }
    // The remove button of a listed secondary diagnosis.
    Q_INVOKABLE void removeSecondary(int index);

    QCoro::Task<> _openPicker();
    QCoro::Task<> _addSecondary();
    QCoro::Task<> _requestClose();

    const ClinicalRecordForm& form() const { return m_form; }

Q_SIGNALS:
    void changed();
    void tabChanged();
    void errorsChanged();
    void searchingChanged();
    void coveredChanged();

private:
    QString* field(const QString& key);
    // The picker over the form (covered while it shows), answering its pick.
    QCoro::Task<std::optional<Cie10Entry>> pick(QString query);

    ClinicalRecordForm m_form;
    ClinicalRecordForm m_baseline;
    bool m_asking = false;
    bool m_picking = false;
    JsonList m_patients;
    QVariantList m_patientOptions;
    ClinicalRecordFormErrors m_errors;
    bool m_searching = false;
    QString m_secondaryError;
};

// The record form (ClinicalRecordFormDialog.qml). `form` holds the starting values (a new record,
// an existing one, or an unsent one to try again); `patients` fills the drop-down when the form
// offers one. The dialog closes when `owner` goes.
struct ClinicalRecordFormDialog {
    // The form as saved (its checks passed), or nothing when cancelled or dismissed.
    // `baseline`: the values the changes are counted from when they are not `form`'s own (a form
    // opened again with what was typed).
    static QCoro::Task<std::optional<ClinicalRecordForm>> open(ClinicalRecordForm form, JsonList patients,
                                                              QObject* owner,
                                                              std::optional<ClinicalRecordForm> baseline = {});

    // The form until its record is sent: a save is handed to `send`; when that fails, its text is
    // shown and the form opens again with what was typed, so a retry is one click (cancelling
    // asks before discarding it). Answers the reply of the send that succeeded, or nothing when the form was
    // cancelled or `screen` is no longer shown.
    using Send = std::function<QCoro::Task<Json>(Json record)>;
    static QCoro::Task<std::optional<Json>> openUntilSent(ClinicalRecordForm form, JsonList patients,
                                                          ScreenState* screen, Send send);
};

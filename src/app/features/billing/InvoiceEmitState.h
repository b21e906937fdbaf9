#pragma once

#include "domain/Invoices.h"
#include "ui/DialogState.h"

#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <optional>

// The state behind InvoiceEmitDialog: the kind of receipt, the four fields, the RUC look-up and
// the issue request. Unlike a form dialog it sends its own requests: it closes answering true
// once the backend issued the receipt (reply() holds the backend's answer), false on "Cancelar".
class InvoiceEmitState : public DialogState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the cash register")
    Q_PROPERTY(QVariantList kindOptions READ kindOptions CONSTANT)
    Q_PROPERTY(int kindIndex READ kindIndex NOTIFY kindChanged)
    Q_PROPERTY(QString documentLabel READ documentLabel NOTIFY kindChanged)
    Q_PROPERTY(QString nameLabel READ nameLabel NOTIFY kindChanged)
    Q_PROPERTY(bool offersRucLookup READ offersRucLookup NOTIFY kindChanged)
    Q_PROPERTY(QString amount READ amount WRITE setAmount NOTIFY fieldsChanged)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY fieldsChanged)
    Q_PROPERTY(QString documentNumber READ documentNumber WRITE setDocumentNumber NOTIFY fieldsChanged)
    Q_PROPERTY(QString businessName READ businessName WRITE setBusinessName NOTIFY fieldsChanged)
    Q_PROPERTY(QString documentNumberError READ documentNumberError NOTIFY errorsChanged)
    Q_PROPERTY(QString businessNameError READ businessNameError NOTIFY errorsChanged)
    Q_PROPERTY(bool submitting READ submitting NOTIFY busyChanged)
    Q_PROPERTY(bool lookingUp READ lookingUp NOTIFY busyChanged)

public:
    // With `patient` (the Patient record the income names) the client fields start with hers.
    explicit InvoiceEmitState(Json income, std::optional<Json> patient = std::nullopt,
                              QObject* parent = nullptr);

    QVariantList kindOptions() const { return InvoiceEmitForm::kindOptions(); }
    int kindIndex() const { return m_form.kindIndex(); }
    QString documentLabel() const { return m_form.documentLabel(); }
    QString nameLabel() const { return m_form.nameLabel(); }
    bool offersRucLookup() const { return m_form.offersRucLookup(); }

    QString amount() const { return m_form.amount; }
    void setAmount(const QString& value) { set(m_form.amount, value); }
    QString description() const { return m_form.description; }
    void setDescription(const QString& value) { set(m_form.description, value); }
    QString documentNumber() const { return m_form.documentNumber; }
    void setDocumentNumber(const QString& value) { set(m_form.documentNumber, value); }
    QString businessName() const { return m_form.businessName; }
    void setBusinessName(const QString& value) { set(m_form.businessName, value); }
    // Under the client fields, from the last "Emitir" that found them blank.
    QString documentNumberError() const { return m_documentNumberError; }
    QString businessNameError() const { return m_businessNameError; }
    bool submitting() const { return m_submitting; }
    bool lookingUp() const { return m_lookingUp; }
    const InvoiceEmitForm& form() const { return m_form; }
    // The backend's answer of the issue, once issued.
    const std::optional<Json>& reply() const { return m_reply; }

    // "03" or "01"; the fields keep what was typed.
    Q_INVOKABLE void chooseKind(const QString& code);
    Q_INVOKABLE void lookupRuc() { _lookupRuc(); }
    Q_INVOKABLE void submit() { _submit(); }
    // Ignored while the receipt is being issued: closing then would drop the backend's answer.
    Q_INVOKABLE void cancel() {
        if (!m_submitting)
            finish(false);
    }

    // Only a trimmed document of exactly 11 characters is looked up; a name found replaces the
    // name field.
    QCoro::Task<> _lookupRuc();
    // The checks ("Monto inválido", "Complete datos del cliente", 4 s, and "Requerido" under a
    // blank client field), then the issue request.
    QCoro::Task<> _submit();

Q_SIGNALS:
    void kindChanged();
    void fieldsChanged();
    void busyChanged();
    void errorsChanged();

private:
    void set(QString& field, const QString& value);
    // Alive and not closed: a reply that arrives later changes nothing.
    bool open() const { return !isFinished(); }

    InvoiceEmitForm m_form;
    std::optional<Json> m_reply;
    QString m_documentNumberError;
    QString m_businessNameError;
    bool m_submitting = false;
    bool m_lookingUp = false;
};

// The emission dialog (InvoiceEmitDialog.qml) for an Income record: the issue reply (a JSON object
// with at least `numero`) once a receipt was issued; nothing when cancelled or dismissed. The
// dialog cannot be dismissed while it issues; should it close anyway, the answer is still
// awaited and returned, so that a receipt the backend issued is never left unannounced. The
// dialog closes when `owner` goes.
// With `patient` (the Patient record the income names) the client fields start with hers.
struct InvoiceEmitDialog {
    static QCoro::Task<std::optional<Json>> open(Json income, std::optional<Json> patient, QObject* owner);
};

inline QCoro::Task<std::optional<Json>> showInvoiceEmitDialog(Json income, std::optional<Json> patient,
                                                              QObject* owner) {
    return InvoiceEmitDialog::open(std::move(income), std::move(patient), owner);
}

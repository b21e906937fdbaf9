#pragma once

#include "domain/BillingConfig.h"
#include "screen/ScreenState.h"

#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <optional>

// What the billing card holds while its screen is there: the clinic screen makes its content
// anew at every load, and its cards come back to the same values (typed secrets and the chosen
// certificate included). Wiped when the screen goes.
class BillingConfigDraft : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by the clinic screen")
public:
    explicit BillingConfigDraft(QObject* parent = nullptr) : QObject(parent) {}
    ~BillingConfigDraft() override { form.clearSecrets(); }
    BillingConfigForm form;
};

// The billing configuration card of the clinic screen: loads when made and after each save, and
// has no live refresh. Typed passwords and the chosen certificate live only here (or in the
// screen's draft, when given one) and are wiped when it goes; nothing of them is logged. A load
// fills only the fields not typed since the last save.
class BillingConfigCardState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    // The screen's draft the card works on; none: its own values, gone with it.
    // Also the text of a C++-built entry, so it stays here.
    Q_PROPERTY(QString certificateHeading READ certificateHeading CONSTANT)
    Q_PROPERTY(BillingConfigDraft* draft READ draft WRITE setDraft NOTIFY fieldsChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    Q_PROPERTY(QString explanation READ explanation CONSTANT)
    Q_PROPERTY(bool ready READ ready NOTIFY loadedChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY loadedChanged)
    Q_PROPERTY(QString statusTone READ statusTone NOTIFY loadedChanged)
    Q_PROPERTY(QString solPassLabel READ solPassLabel NOTIFY loadedChanged)
    Q_PROPERTY(QVariantList environmentOptions READ environmentOptions CONSTANT)
    Q_PROPERTY(QString environment READ environment NOTIFY fieldsChanged)
    Q_PROPERTY(int environmentIndex READ environmentIndex NOTIFY fieldsChanged)
    Q_PROPERTY(QString certificateButtonText READ certificateButtonText NOTIFY fieldsChanged)
    Q_PROPERTY(QString ruc READ ruc WRITE setRuc NOTIFY fieldsChanged)
    Q_PROPERTY(QString legalName READ legalName WRITE setLegalName NOTIFY fieldsChanged)
    Q_PROPERTY(QString tradeName READ tradeName WRITE setTradeName NOTIFY fieldsChanged)
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY fieldsChanged)
    Q_PROPERTY(QString solUser READ solUser WRITE setSolUser NOTIFY fieldsChanged)
    Q_PROPERTY(QString solPass READ solPass WRITE setSolPass NOTIFY fieldsChanged)
    Q_PROPERTY(QString certificatePassword READ certificatePassword WRITE setCertificatePassword NOTIFY
                   fieldsChanged)
    Q_PROPERTY(QString receiptSeries READ receiptSeries WRITE setReceiptSeries NOTIFY fieldsChanged)
    Q_PROPERTY(QString invoiceSeries READ invoiceSeries WRITE setInvoiceSeries NOTIFY fieldsChanged)

public:
    explicit BillingConfigCardState(QObject* parent = nullptr);
    ~BillingConfigCardState() override;
    QString certificateHeading() const { return QStringLiteral("Certificado digital (.p12 / .pfx)"); }

    bool saving() const { return m_saving; }
    QString explanation() const {
        return QStringLiteral(
            "Cada clínica emite comprobantes con su propio RUC. Sanvira registra su empresa en "
            "ApisPeru automáticamente.");
    }
    bool ready() const { return form().ready(); }
    QString statusText() const { return form().statusText(); }
    QString statusTone() const { return form().statusTone(); }
    QString solPassLabel() const { return form().solPassLabel(); }
    QVariantList environmentOptions() const { return BillingConfigForm::environmentOptions(); }
    QString environment() const { return form().environment(); }
    int environmentIndex() const { return form().environmentIndex(); }
    QString certificateButtonText() const { return form().certificateButtonLabel(); }

    QString ruc() const { return form().ruc; }
    void setRuc(const QString& v) { set(form().ruc, v, BillingConfigForm::Field::ruc); }
    QString legalName() const { return form().legalName; }
    void setLegalName(const QString& v) { set(form().legalName, v, BillingConfigForm::Field::legalName); }
    QString tradeName() const { return form().tradeName; }
    void setTradeName(const QString& v) { set(form().tradeName, v, BillingConfigForm::Field::tradeName); }
    QString address() const { return form().address; }
    void setAddress(const QString& v) { set(form().address, v, BillingConfigForm::Field::address); }
    QString solUser() const { return form().solUser; }
    void setSolUser(const QString& v) { set(form().solUser, v, BillingConfigForm::Field::solUser); }
    QString solPass() const { return form().solPass; }
    void setSolPass(const QString& v) { set(form().solPass, v); }
    QString certificatePassword() const { return form().certificatePassword; }
    void setCertificatePassword(const QString& v) { set(form().certificatePassword, v); }
    QString receiptSeries() const { return form().receiptSeries; }
    void setReceiptSeries(const QString& v) { set(form().receiptSeries, v, BillingConfigForm::Field::receiptSeries); }
    QString invoiceSeries() const { return form().invoiceSeries; }
    void setInvoiceSeries(const QString& v) { set(form().invoiceSeries, v, BillingConfigForm::Field::invoiceSeries); }

    const BillingConfigForm& form() const { return m_draft ? m_draft->form : m_form; }
    BillingConfigForm& form() { return m_draft ? m_draft->form : m_form; }
    BillingConfigDraft* draft() const { return m_draft; }
    void setDraft(BillingConfigDraft* draft);

    // A cleared choice falls back to "beta".
    Q_INVOKABLE void chooseEnvironment(const QString& code);
    Q_INVOKABLE void pickCertificate() { _pickCertificate(); }
    Q_INVOKABLE void save() { _save(); }

    // Silent loads (live ticks) change nothing: the card loads when made and after a save.
    QCoro::Task<> _load(bool silent = false) override;
    QCoro::Task<> _pickCertificate();
    QCoro::Task<> _save();

Q_SIGNALS:
    void savingChanged();
    void loadedChanged();
    void fieldsChanged();

private:
    void set(QString& field, const QString& value, std::optional<BillingConfigForm::Field> edited = std::nullopt);
    void setSaving(bool saving);

    BillingConfigForm m_form;
    QPointer<BillingConfigDraft> m_draft;
    bool m_saving = false;
};

#pragma once

#include "domain/BillingConfig.h"
#include "screen/ScreenState.h"

#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

// The billing configuration card of the clinic screen: loads when made and after each save, and
// has no live refresh. Typed passwords and the chosen certificate live only here and are wiped
// when the card goes; nothing of them is logged.
class BillingConfigCardState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString explanation READ explanation CONSTANT)
    Q_PROPERTY(bool ready READ ready NOTIFY loadedChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY loadedChanged)
    Q_PROPERTY(QString statusTone READ statusTone NOTIFY loadedChanged)
    Q_PROPERTY(QString solPassLabel READ solPassLabel NOTIFY loadedChanged)
    Q_PROPERTY(QString rucLabel READ rucLabel CONSTANT)
    Q_PROPERTY(QString razonSocialLabel READ razonSocialLabel CONSTANT)
    Q_PROPERTY(QString nombreComercialLabel READ nombreComercialLabel CONSTANT)
    Q_PROPERTY(QString direccionLabel READ direccionLabel CONSTANT)
    Q_PROPERTY(QString environmentLabel READ environmentLabel CONSTANT)
    Q_PROPERTY(QString solHeading READ solHeading CONSTANT)
    Q_PROPERTY(QString solUserLabel READ solUserLabel CONSTANT)
    Q_PROPERTY(QString certificateHeading READ certificateHeading CONSTANT)
    Q_PROPERTY(QString certificatePasswordLabel READ certificatePasswordLabel CONSTANT)
    Q_PROPERTY(QString serieBoletaLabel READ serieBoletaLabel CONSTANT)
    Q_PROPERTY(QString serieFacturaLabel READ serieFacturaLabel CONSTANT)
    Q_PROPERTY(QString saveText READ saveText CONSTANT)
    Q_PROPERTY(QVariantList environmentOptions READ environmentOptions CONSTANT)
    Q_PROPERTY(QString environment READ environment NOTIFY fieldsChanged)
    Q_PROPERTY(int environmentIndex READ environmentIndex NOTIFY fieldsChanged)
    Q_PROPERTY(QString certificateButtonText READ certificateButtonText NOTIFY fieldsChanged)
    Q_PROPERTY(QString ruc READ ruc WRITE setRuc NOTIFY fieldsChanged)
    Q_PROPERTY(QString razonSocial READ razonSocial WRITE setRazonSocial NOTIFY fieldsChanged)
    Q_PROPERTY(QString nombreComercial READ nombreComercial WRITE setNombreComercial NOTIFY fieldsChanged)
    Q_PROPERTY(QString direccion READ direccion WRITE setDireccion NOTIFY fieldsChanged)
    Q_PROPERTY(QString solUser READ solUser WRITE setSolUser NOTIFY fieldsChanged)
    Q_PROPERTY(QString solPass READ solPass WRITE setSolPass NOTIFY fieldsChanged)
    Q_PROPERTY(QString certificadoPassword READ certificadoPassword WRITE setCertificadoPassword NOTIFY
                   fieldsChanged)
    Q_PROPERTY(QString serieBoleta READ serieBoleta WRITE setSerieBoleta NOTIFY fieldsChanged)
    Q_PROPERTY(QString serieFactura READ serieFactura WRITE setSerieFactura NOTIFY fieldsChanged)

public:
    explicit BillingConfigCardState(QObject* parent = nullptr);
    ~BillingConfigCardState() override;

    bool saving() const { return m_saving; }
    QString title() const { return QStringLiteral("Facturación SUNAT (su clínica)"); }
    QString explanation() const {
        return QStringLiteral(
            "Cada clínica emite comprobantes con su propio RUC. Sanvira registra su empresa en "
            "ApisPeru automáticamente.");
    }
    bool ready() const { return m_form.ready(); }
    QString statusText() const { return m_form.statusText(); }
    QString statusTone() const { return m_form.statusTone(); }
    QString solPassLabel() const { return m_form.solPassLabel(); }
    QString rucLabel() const { return QStringLiteral("RUC de la clínica *"); }
    QString razonSocialLabel() const { return QStringLiteral("Razón social *"); }
    QString nombreComercialLabel() const { return QStringLiteral("Nombre comercial"); }
    QString direccionLabel() const { return QStringLiteral("Dirección fiscal *"); }
    QString environmentLabel() const { return QStringLiteral("Ambiente SUNAT"); }
    QString solHeading() const { return QStringLiteral("Credenciales SOL secundario"); }
    QString solUserLabel() const { return QStringLiteral("Usuario SOL"); }
    QString certificateHeading() const { return QStringLiteral("Certificado digital (.p12 / .pfx)"); }
    QString certificatePasswordLabel() const { return QStringLiteral("Contraseña del certificado"); }
    QString serieBoletaLabel() const { return QStringLiteral("Serie boleta"); }
    QString serieFacturaLabel() const { return QStringLiteral("Serie factura"); }
    QString saveText() const { return QStringLiteral("Registrar clínica en ApisPeru y activar"); }
    QVariantList environmentOptions() const { return BillingConfigForm::environmentOptions(); }
    QString environment() const { return m_form.environment(); }
    int environmentIndex() const { return m_form.environmentIndex(); }
    QString certificateButtonText() const { return m_form.certificateButtonLabel(); }

    QString ruc() const { return m_form.ruc; }
    void setRuc(const QString& v) { set(m_form.ruc, v); }
    QString razonSocial() const { return m_form.razonSocial; }
    void setRazonSocial(const QString& v) { set(m_form.razonSocial, v); }
    QString nombreComercial() const { return m_form.nombreComercial; }
    void setNombreComercial(const QString& v) { set(m_form.nombreComercial, v); }
    QString direccion() const { return m_form.direccion; }
    void setDireccion(const QString& v) { set(m_form.direccion, v); }
    QString solUser() const { return m_form.solUser; }
    void setSolUser(const QString& v) { set(m_form.solUser, v); }
    QString solPass() const { return m_form.solPass; }
    void setSolPass(const QString& v) { set(m_form.solPass, v); }
    QString certificadoPassword() const { return m_form.certificadoPassword; }
    void setCertificadoPassword(const QString& v) { set(m_form.certificadoPassword, v); }
    QString serieBoleta() const { return m_form.serieBoleta; }
    void setSerieBoleta(const QString& v) { set(m_form.serieBoleta, v); }
    QString serieFactura() const { return m_form.serieFactura; }
    void setSerieFactura(const QString& v) { set(m_form.serieFactura, v); }

    const BillingConfigForm& form() const { return m_form; }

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
    void set(QString& field, const QString& value);
    void setSaving(bool saving);

    BillingConfigForm m_form;
    bool m_saving = false;
};

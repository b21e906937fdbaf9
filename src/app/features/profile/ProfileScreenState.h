#pragma once

#include "domain/Profile.h"
#include "screen/ScreenState.h"

#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

// The "profile" section ("Ajustes"): the clinic's branding ("Marca blanca": name, tagline, logo) and the
// user's professional data, one Profile record. Loads once when made; a picked or removed logo is
// local until "Guardar perfil", whose reply goes to the branding and role services at once.
class ProfileScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool saving READ saving NOTIFY busyChanged)
    Q_PROPERTY(bool picking READ picking NOTIFY busyChanged)
    Q_PROPERTY(QString intro READ intro NOTIFY loadedChanged)
    Q_PROPERTY(bool ownNameOnly READ ownNameOnly NOTIFY loadedChanged)
    Q_PROPERTY(QString logoHint READ logoHint CONSTANT)
    Q_PROPERTY(QString nameLabel READ nameLabel NOTIFY loadedChanged)
    Q_PROPERTY(QString logo READ logo NOTIFY logoChanged)
    Q_PROPERTY(bool hasLogo READ hasLogo NOTIFY logoChanged)
    Q_PROPERTY(QString logoButtonText READ logoButtonText NOTIFY logoChanged)
    Q_PROPERTY(bool hasEmail READ hasEmail NOTIFY loadedChanged)
    Q_PROPERTY(QString email READ email NOTIFY loadedChanged)
    Q_PROPERTY(QString roleLabel READ roleLabel NOTIFY loadedChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY fieldsChanged)
    Q_PROPERTY(QString specialty READ specialty WRITE setSpecialty NOTIFY fieldsChanged)
    Q_PROPERTY(QString clinicName READ clinicName WRITE setClinicName NOTIFY fieldsChanged)
    Q_PROPERTY(QString clinicTagline READ clinicTagline WRITE setClinicTagline NOTIFY fieldsChanged)
    Q_PROPERTY(QString cmp READ cmp WRITE setCmp NOTIFY fieldsChanged)
    Q_PROPERTY(QString doctorSignature READ doctorSignature WRITE setDoctorSignature NOTIFY fieldsChanged)

public:
    explicit ProfileScreenState(QObject* parent = nullptr);

    bool saving() const { return m_saving; }
    bool picking() const { return m_picking; }
    // Reception changes its own name only: the clinic's brand, the specialty, the CMP and the
    // prescription signature are neither shown nor sent for that role.
    bool ownNameOnly() const { return m_form.role() == QLatin1String("recepcion"); }
    QString intro() const {
        if (ownNameOnly())
            return QStringLiteral("Su nombre tal como lo ve el equipo de la clínica.");
        return QStringLiteral(
            "Personalice el nombre, eslogan y logo de su clínica. Se verán en la app y en el "
            "portal del paciente.");
    }
    QString logoHint() const {
        return QStringLiteral("PNG o JPG desde su computadora o celular (máx. 280 KB).");
    }
    QString nameLabel() const {
        return ownNameOnly() ? QStringLiteral("Nombre") : QStringLiteral("Nombre del médico / director");
    }

    // The current logo ("" when none): the preview shows the default logo then.
    QString logo() const { return m_form.logo().value_or(QString()); }
    bool hasLogo() const { return m_form.hasLogo(); }
    QString logoButtonText() const { return m_form.logoButtonLabel(); }
    bool hasEmail() const { return m_form.email().has_value(); }
    QString email() const { return m_form.email().value_or(QString()); }
    QString roleLabel() const { return m_form.roleLabel(); }

    QString name() const { return m_form.name; }
    void setName(const QString& v) { set(m_form.name, v); }
    QString specialty() const { return m_form.specialty; }
    void setSpecialty(const QString& v) { set(m_form.specialty, v); }
    QString clinicName() const { return m_form.clinicName; }
    void setClinicName(const QString& v) { set(m_form.clinicName, v); }
    QString clinicTagline() const { return m_form.clinicTagline; }
    void setClinicTagline(const QString& v) { set(m_form.clinicTagline, v); }
    QString cmp() const { return m_form.cmp; }
    void setCmp(const QString& v) { set(m_form.cmp, v); }
    QString doctorSignature() const { return m_form.doctorSignature; }
    void setDoctorSignature(const QString& v) { set(m_form.doctorSignature, v); }

    const ProfileForm& form() const { return m_form; }
    // What "Guardar perfil" sends: the whole form, or only the name for reception.
    Json saveBody() const;

    Q_INVOKABLE void pickLogo() { _pickLogo(); }
    Q_INVOKABLE void removeLogo() { _removeLogo(); }
    Q_INVOKABLE void save() { _save(); }

    // Refreshed on request: live ticks never overwrite typed values.
    QCoro::Task<> _load(bool silent = false) override;
    QCoro::Task<> _pickLogo();
    void _removeLogo();
    QCoro::Task<> _save();

Q_SIGNALS:
    void busyChanged();
    void logoChanged();
    void loadedChanged();
    void fieldsChanged();

private:
    void set(QString& field, const QString& value);

    ProfileForm m_form;
    bool m_saving = false;
    bool m_picking = false;
};

#pragma once

#include "domain/StatusTone.h"
#include "json/Json.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

// The values of the billing configuration card: what a load fills, the status chip, the
// environment choice, the chosen certificate, the RUC check and the write body. Holds no backend
// call. Typed passwords and the certificate live only in this object, as long as the card.
class BillingConfigForm {
public:
    BillingConfigForm() = default;

    // The ten text fields, as typed. ubigeo is never shown; it travels back as loaded.
    QString ruc;
    QString legalName;
    QString tradeName;
    QString address;
    QString ubigeo = QStringLiteral("150101");
    QString solUser;
    QString solPass;
    QString certificatePassword;
    QString receiptSeries = QStringLiteral("B001");
    QString invoiceSeries = QStringLiteral("F001");

    // What the user typed or chose since the last successful save (markEdited): a load leaves
    // those fields as they are, so reloading the screen never overwrites a half-filled card.
    enum class Field { ruc, legalName, tradeName, address, solUser, receiptSeries, invoiceSeries, environment };
    void markEdited(Field field) { m_edited |= 1u << unsigned(field); }
    bool isEdited(Field field) const { return (m_edited & (1u << unsigned(field))) != 0; }
    // After a successful save: the next load shows the stored values again.
    void clearEdits() { m_edited = 0; }

    // Keeps the record and fills RUC, legal name, trade name and address (empty when missing),
    // ubigeo ("150101"), the series ("B001", "F001") and the environment ("beta"), each unless
    // edited. The SOL user, both passwords and the chosen certificate are not touched.
    void applyLoaded(const Json& config);
    const std::optional<Json>& loaded() const { return m_loaded; }

    // The loaded record's `ready` is true (nothing but a JSON true counts).
    bool ready() const;
    // "Lista · RUC " + the loaded `ruc` when ready, else "Complete datos fiscales de su clínica".
    QString statusText() const;
    QString statusTone() const; // statustone::success when ready, statustone::warning otherwise
    // "Clave SOL (dejar vacío para no cambiar)" when the loaded record holds SOL credentials,
    // "Clave SOL" otherwise (and until a load succeeds).
    QString solPassLabel() const;

    const QString& environment() const { return m_environment; }
    // An empty (cleared) choice falls back to "beta"; a loaded code outside the two is kept.
    // Marks the environment edited.
    void chooseEnvironment(const QString& code);
    // Position among the two environments, -1 for a code that is neither.
    int environmentIndex() const;
    // [{code, label}]: "beta" "Beta (pruebas)", "produccion" "Producción".
    static QVariantList environmentOptions();

    // The file dialog's filter: p12, pfx, pem.
    static QStringList certificateExtensions();
    // Keeps the file's name and its bytes in standard Base64; an empty file changes nothing.
    // Answers whether it was kept. The choice stays until the card goes.
    bool chooseCertificate(const QString& fileName, const QByteArray& bytes);
    bool hasCertificate() const { return m_certificateName.has_value(); }
    // The chosen file's name, or "Subir certificado" while none is chosen.
    QString certificateButtonLabel() const;

    // "Ingrese el RUC de la clínica (11 dígitos)" unless the trimmed RUC has exactly 11
    // characters (digits are not required).
    std::optional<QString> rucError() const;
    // The write body, keys in this order: ruc, razonSocial, nombreComercial, direccion, ubigeo,
    // environment, solUser (each text trimmed), solPass only when its field is not empty,
    // certificadoP12 only when a file was chosen, certificadoPassword only when its field is not
    // empty, series {boleta, factura}, provision true.
    Json body() const;

    // Overwrites the typed passwords and the chosen certificate (where no other copy shares their
    // memory) and forgets them: the card calls it when it goes.
    void clearSecrets();

private:
    std::optional<Json> m_loaded;
    unsigned m_edited = 0;
    QString m_environment = QStringLiteral("beta");
    std::optional<QString> m_certificateName;
    QString m_certificateBase64;
};

// How long the RUC message stays.
constexpr int billingConfigMessageMs = 4000;
// Shown after a successful save: "Clínica registrada en ApisPeru con su RUC".
QString billingConfigSavedMessage();

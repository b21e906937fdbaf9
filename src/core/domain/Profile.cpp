/*
 * Moves the doctor's profile between its JSON record and the editable form, and turns a picked
 * logo file into a data URI. applyLoaded fills the form and replaces everything kept from an
 * earlier load; body() then builds the save request from the current values. A new logo passes
 * through logoFromFile, which checks its size, and reaches the form by setLogo. Loading comes
 * before saving, because body() includes the email only if a load supplied one.
 */
#include "domain/Profile.h"

#include "domain/Base64.h"
#include "domain/LogoDataUri.h"
#include "net/Errors.h"

#include <array>
#include <utility>

namespace profile {

QString logoTooLargeMessage() {
    return QStringLiteral("El logo es muy grande. Use una imagen menor a 280 KB.");
}

std::optional<QString> mimeFromName(const QString& fileName) {
    static const std::array<std::pair<QLatin1String, QLatin1String>, 5> table{{
        {QLatin1String(".png"), QLatin1String("image/png")},
        {QLatin1String(".jpg"), QLatin1String("image/jpeg")},
        {QLatin1String(".jpeg"), QLatin1String("image/jpeg")},
        {QLatin1String(".webp"), QLatin1String("image/webp")},
        {QLatin1String(".gif"), QLatin1String("image/gif")},
    }};
    // Only the end of the name counts: "Logo.PNG" gives image/png, while a bare "png" without the
    // dot matches nothing.
    const QString lower = fileName.toLower();
    for (const auto& [suffix, mime] : table)
        if (lower.endsWith(suffix))
            return QString(mime);
    return std::nullopt;
}

QString logoDataUri(const QString& fileName, const QByteArray& bytes) {
    return QStringLiteral("data:") + mimeFromName(fileName).value_or(QStringLiteral("image/png")) +
           QStringLiteral(";base64,") + base64::encode(bytes);
}

std::optional<QString> logoFromFile(const QString& fileName, const QByteArray& bytes) {
    if (bytes.isEmpty())
        return std::nullopt;
    // The limit applies to the raw bytes, before encoding: a file of exactly 286720 bytes passes
    // and becomes 382296 Base64 characters.
    if (bytes.size() > maxLogoBytes)
        throw ClientException(logoTooLargeMessage());
    return logoDataUri(fileName, bytes);
}

QStringList logoFileExtensions() {
    return {QStringLiteral("bmp"), QStringLiteral("gif"), QStringLiteral("jpeg"), QStringLiteral("jpg"),
            QStringLiteral("png")};
}

QString roleLabel(const QString& role) {
    // The comparison is exact, so "Owner" or an empty role falls through to the last label, as
    // "medico" does.
    if (role == QLatin1String("owner"))
        return QStringLiteral("Propietario");
    if (role == QLatin1String("admin"))
        return QStringLiteral("Administrador");
    if (role == QLatin1String("recepcion"))
        return QStringLiteral("Recepción");
    return QStringLiteral("Médico");
}

QString savedMessage() {
    return QStringLiteral("Perfil y marca guardados");
}

} // namespace profile

void ProfileForm::applyLoaded(const Json& profile) {
    name = json::text(profile, "nombre");
    specialty = json::text(profile, "especialidad");
    clinicName = json::text(profile, "clinicName");
    clinicTagline = json::text(profile, "clinicTagline");
    cmp = json::text(profile, "cmp");
    // Relies on `name` having been filled above. A signature that is present but empty stays
    // empty.
    doctorSignature = json::isAbsent(profile, "firmaMedico") ? name : json::text(profile, "firmaMedico");

    // Cleared first, so that a logo picked or loaded earlier does not survive a record without
    // one.
    m_logo.reset();
    if (!json::isAbsent(profile, "logoData"))
        m_logo = json::text(profile, "logoData");
    // hasLogo() is false both for no logo and for an empty text, so an empty `logoData` also lets
    // `logoUrl` be tried.
    if (!hasLogo()) {
        const QString url = json::text(profile, "logoUrl");
        // An ordinary address is the backend's business; only a data URI is a logo this screen
        // can show and send back.
        if (isLogoDataUri(url))
            m_logo = url;
    }

    // Without this reset, an email from an earlier load would still be sent after loading a record
    // that has none.
    m_email.reset();
    if (!json::isAbsent(profile, "email"))
        m_email = json::text(profile, "email");
    m_role = json::isAbsent(profile, "role") ? QStringLiteral("medico") : json::text(profile, "role");
}

QString ProfileForm::logoButtonLabel() const {
    return hasLogo() ? QStringLiteral("Cambiar logo") : QStringLiteral("Subir logo desde equipo");
}

Json ProfileForm::body() const {
    Json body = Json::object();
    body["nombre"] = json::toStd(name.trimmed());
    body["especialidad"] = json::toStd(specialty.trimmed());
    body["clinicName"] = json::toStd(clinicName.trimmed());
    body["clinicTagline"] = json::toStd(clinicTagline.trimmed());
    body["cmp"] = json::toStd(cmp.trimmed());
    body["firmaMedico"] = json::toStd(doctorSignature.trimmed());
    // No logo and a removed logo both go out as an empty text.
    body["logoData"] = json::toStd(m_logo.value_or(QString()));
    // Tests whether a load gave an email, not whether it has text: an empty one is sent too, and
    // it is not trimmed like the fields above.
    if (m_email)
        body["email"] = json::toStd(*m_email);
    return body;
}

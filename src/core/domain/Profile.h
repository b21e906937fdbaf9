#pragma once

#include "json/Json.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The profile screen: the Profile record's fields, the logo as a data URI and the PUT body.
// Nothing here calls the backend.
namespace profile {

// The largest logo file: 280 × 1024 bytes; exactly this size is accepted.
constexpr qsizetype maxLogoBytes = 286720;
QString logoTooLargeMessage(); // "El logo es muy grande. Use una imagen menor a 280 KB."

// The MIME type by the end of the file name, compared in lower case: .png, .jpg, .jpeg, .webp,
// .gif; nothing for any other name.
std::optional<QString> mimeFromName(const QString& fileName);
// "data:" + the MIME type ("image/png" when the name gives none) + ";base64," + the bytes in
// standard Base64 (padding, no line breaks).
QString logoDataUri(const QString& fileName, const QByteArray& bytes);
// A picked file as the new logo: nothing for an empty file; a ClientException with the size
// message (shown "Exception: El logo es muy grande. …") above maxLogoBytes; else its data URI.
std::optional<QString> logoFromFile(const QString& fileName, const QByteArray& bytes);
// The file dialog's filter: bmp, gif, jpeg, jpg, png.
QStringList logoFileExtensions();

// "owner" "Propietario", "admin" "Administrador", "recepcion" "Recepción", anything else "Médico".
QString roleLabel(const QString& role);

QString savedMessage(); // "Perfil y marca guardados"

} // namespace profile

// The values of the profile screen: what a load fills, the logo, and the PUT body.
class ProfileForm {
public:
    // The six text fields, as typed.
    QString name;
    QString specialty;
    QString clinicName;
    QString clinicTagline;
    QString cmp;
    QString doctorSignature;

    // Fills the fields from the record (each empty when missing; the signature name proposes
    // `nombre` when `firmaMedico` is missing), takes the logo from `logoData`, or from `logoUrl`
    // when `logoData` is missing or empty and `logoUrl` is itself a logo data URI, and keeps
    // `email` (when present) and `role` ("medico" when missing).
    void applyLoaded(const Json& profile);

    // The current logo: nothing, empty, or a data URI.
    const std::optional<QString>& logo() const { return m_logo; }
    bool hasLogo() const { return m_logo && !m_logo->isEmpty(); }
    // A picked logo replaces the current one until saved.
    void setLogo(const QString& dataUri) { m_logo = dataUri; }
    // The logo becomes the empty text: the next save sends `logoData` empty.
    void removeLogo() { m_logo = QString(); }
    // "Cambiar logo" with a logo, "Subir logo desde equipo" without.
    QString logoButtonLabel() const;

    const std::optional<QString>& email() const { return m_email; }
    const QString& role() const { return m_role; }
    QString roleLabel() const { return profile::roleLabel(m_role); }

    // Every value a string, keys in this order: nombre, especialidad, clinicName, clinicTagline,
    // cmp, firmaMedico (each trimmed), logoData (the current logo, "" when none), and email (as
    // loaded) only when the load gave one. role and logoUrl are never sent.
    Json body() const;

private:
    std::optional<QString> m_logo;
    std::optional<QString> m_email;
    QString m_role = QStringLiteral("medico");
};

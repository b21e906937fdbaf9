/*
 * Turns identity-service failures into text for display. A fixed Spanish sentence is picked by
 * error code, and for one broad code by the wording of the message as well. The text() overrides
 * put that sentence on the first line and the technical detail after it, so the lead functions can
 * also be used alone where only the sentence is wanted.
 */
#include "auth/identity/IdentityProvider.h"

namespace {

// The password rule the user pool enforces (the local emulator checks the same), as the
// registration field's label announces it.
const QString kPasswordRule =
    QStringLiteral("La contraseña no cumple los requisitos: debe tener al menos 8 caracteres, con al menos "
                   "una letra y un número.");
const QString kTooMany = QStringLiteral("Demasiados intentos. Espere unos minutos e inténtelo de nuevo.");

} // namespace

QString identityErrorLead(const QString& code, const QString& message) {
    // The service answers some situations under a broader code; their message tells them apart.
    if (code == QLatin1String("NotAuthorizedException")) {
        // The wording is tested before the general answer: a message "Password attempts exceeded"
        // gives kTooMany, while "Incorrect username or password." matches neither test and falls
        // to the credentials sentence.
        if (message.contains(QLatin1String("attempts exceeded"), Qt::CaseInsensitive))
            return kTooMany;
        if (message.contains(QLatin1String("Current status is CONFIRMED"), Qt::CaseInsensitive))
            return QStringLiteral("Esta cuenta ya está confirmada. Inicie sesión.");
        return QStringLiteral("Correo o contraseña incorrectos.");
    }
    // The same sentence as for a wrong password, so the lead alone does not tell whether the
    // address has an account. Change both together.
    if (code == QLatin1String("UserNotFoundException"))
        return QStringLiteral("Correo o contraseña incorrectos.");
    if (code == QLatin1String("UserNotConfirmedException"))
        return QStringLiteral("Su cuenta aún no está confirmada: ingrese el código de verificación que le "
                              "enviamos por correo.");
    if (code == QLatin1String("CodeMismatchException"))
        return QStringLiteral("El código no es correcto. Revise el código del correo e inténtelo de nuevo.");
    if (code == QLatin1String("ExpiredCodeException"))
        return QStringLiteral("El código ha vencido. Solicite un código nuevo.");
    if (code == QLatin1String("LimitExceededException") ||
        code == QLatin1String("TooManyRequestsException") ||
        code == QLatin1String("TooManyFailedAttemptsException"))
        return kTooMany;
    if (code == QLatin1String("InvalidPasswordException"))
        return kPasswordRule;
    if (code == QLatin1String("UsernameExistsException") || code == QLatin1String("AliasExistsException"))
        return QStringLiteral(
            "Ya existe una cuenta con este correo. Inicie sesión o recupere su contraseña.");
    if (code == QLatin1String("InvalidParameterException"))
        return QStringLiteral("Revise los datos ingresados.");
    // Reached for any code not listed above, including the "UnknownError" that errorFromReply
    // falls back to, so the lead is never empty.
    return QStringLiteral(
        "El servicio de cuentas no pudo atender la solicitud. Inténtelo de nuevo más tarde.");
}

QString identityConnectionLead() {
    return QStringLiteral(
        "Sin conexión con el servicio de cuentas. Revise su conexión a internet e inténtelo "
        "de nuevo.");
}

QString IdentityProviderException::technicalText() const {
    // One arg() call with all four values replaces the markers in a single pass. Chained calls
    // would also replace a "%1" that happens to stand inside the service's message.
    return QStringLiteral("IdentityProviderException{statusCode: %1, code: %2, name: %3, message: %4}")
        .arg(QString::number(m_statusCode), m_code, m_name, message());
}

QString IdentityProviderException::text() const {
    return identityErrorLead(m_code, message()) + QLatin1Char('\n') + technicalText();
}

QString IdentityConnectionException::text() const {
    return identityConnectionLead() + QStringLiteral("\nNetworkException: ") + message();
}

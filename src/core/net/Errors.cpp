/*
 * Turns a failure into the text a screen shows; the pointer form rethrows to recover the exception
 * object and then defers to the reference form.
 */
#include "net/Errors.h"

// text() is virtual, so the derived class picks the prefix: a FormatException with "x" reads
// "FormatException: x".
QString errorText(const std::exception& e) {
    if (auto* s = dynamic_cast<const SanviraError*>(&e))
        return s->text();
    return QStringLiteral("Exception: ") + QString::fromUtf8(e.what());
}

QString errorText(std::exception_ptr e) {
    // Rethrowing a null pointer is undefined behaviour, so no failure gives empty text.
    if (!e)
        return {};
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return errorText(ex);
    } catch (...) {
        return QStringLiteral("Exception: error desconocido");
    }
}

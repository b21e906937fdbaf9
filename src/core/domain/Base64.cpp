/*
 * Adapts the byte-level Base64 codec to Qt types and turns its fault report into a FormatException
 * with a readable message.
 */
#include "domain/Base64.h"

#include "encoding/Base64.h"
#include "net/Errors.h"

namespace {

// A printable ASCII character is shown as itself, anything else by its code.
QString describe(char32_t c) {
    // The space, 0x20, is left out of the quoted range and shows as U+0020; "é" shows as U+00E9,
    // padded to four hex digits.
    if (c > 0x20 && c < 0x7f)
        return QStringLiteral("'%1'").arg(QChar(char16_t(c)));
    return QStringLiteral("U+") + QString::number(uint(c), 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

QString faultText(const base64::Decoded& d) {
    switch (d.fault) {
    case base64::Fault::padding:
        return QStringLiteral("Too much padding (at character %1)").arg(d.at);
    case base64::Fault::character:
        return QStringLiteral("Invalid character %1 (at character %2)").arg(describe(d.unit)).arg(d.at);
    case base64::Fault::afterPadding:
        return QStringLiteral("Data after padding (at character %1)").arg(d.at);
    case base64::Fault::length:
    case base64::Fault::strayBits:
    case base64::Fault::none:
        break;
    }
    return QStringLiteral("Invalid length, must be a multiple of four (is %1)").arg(d.units);
}

} // namespace

namespace base64 {

QByteArray decode(QStringView text) {
    // The argument type selects the codec's own overload, so this is not recursion. The view
    // borrows the text without copying it.
    const Decoded d = decode(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size())));
    if (!d.ok())
        throw FormatException(faultText(d));
    // This constructor copies the bytes, so the result does not depend on d, which ends with the
    // call.
    return QByteArray(d.bytes.data(), qsizetype(d.bytes.size()));
}

QString encode(const QByteArray& bytes) {
    return QString::fromStdString(encode(std::string_view(bytes.constData(), std::size_t(bytes.size()))));
}

} // namespace base64

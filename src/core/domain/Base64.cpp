#include "domain/Base64.h"

#include "net/Errors.h"

namespace {

bool inAlphabet(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+' ||
           c == u'/';
}

// A printable ASCII character is shown as itself, anything else by its code.
QString describe(char16_t c) {
    if (c > 0x20 && c < 0x7f)
        return QStringLiteral("'%1'").arg(QChar(c));
    return QStringLiteral("U+") + QString::number(uint(c), 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

[[noreturn]] void fail(const QString& message) {
    throw FormatException(message);
}

} // namespace

namespace base64 {

QByteArray decode(QStringView text) {
    qsizetype padding = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'=') {
            if (++padding > 2)
                fail(QStringLiteral("Too much padding (at character %1)").arg(i + 1));
        } else if (!inAlphabet(c)) {
            fail(QStringLiteral("Invalid character %1 (at character %2)").arg(describe(c)).arg(i + 1));
        } else if (padding > 0) {
            fail(QStringLiteral("Data after padding (at character %1)").arg(i + 1));
        }
    }
    if (text.size() % 4 != 0)
        fail(QStringLiteral("Invalid length, must be a multiple of four (is %1)").arg(text.size()));

    // Every character is now ASCII of the alphabet, in a valid arrangement: Qt's decoder can only
    // succeed on it.
    return QByteArray::fromBase64(text.toLatin1());
}

QString encode(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toBase64());
}

} // namespace base64

#include "domain/SearchText.h"

namespace searchtext {

namespace {

// U+00C0 to U+00FF folded: the base letter in lower case; signs and letters without a base as they
// are (lower case).
constexpr char16_t kLatin1Letters[64] = {
    // À Á Â Ã Ä Å Æ Ç È É Ê Ë Ì Í Î Ï
    u'a', u'a', u'a', u'a', u'a', u'a', 0xE6, u'c', u'e', u'e', u'e', u'e', u'i', u'i', u'i', u'i',
    // Ð Ñ Ò Ó Ô Õ Ö × Ø Ù Ú Û Ü Ý Þ ß
    0xF0, u'n', u'o', u'o', u'o', u'o', u'o', 0xD7, u'o', u'u', u'u', u'u', u'u', u'y', 0xFE, 0xDF,
    // à á â ã ä å æ ç è é ê ë ì í î ï
    u'a', u'a', u'a', u'a', u'a', u'a', 0xE6, u'c', u'e', u'e', u'e', u'e', u'i', u'i', u'i', u'i',
    // ð ñ ò ó ô õ ö ÷ ø ù ú û ü ý þ ÿ
    0xF0, u'n', u'o', u'o', u'o', u'o', u'o', 0xF7, u'o', u'u', u'u', u'u', u'u', u'y', 0xFE, u'y'};

// Anything past Latin-1: a mark is dropped (0), a letter with a canonical decomposition gives its
// base, then the lower case.
char16_t foldOther(QChar c) {
    if (c.isSurrogate())
        return c.unicode();
    if (c.isMark())
        return 0;
    QChar base = c;
    while (base.decompositionTag() == QChar::Canonical) {
        const QString parts = base.decomposition();
        if (parts.isEmpty() || parts.at(0).isMark() || parts.at(0).isSurrogate())
            break;
        base = parts.at(0);
    }
    if (base.unicode() >= 0xC0 && base.unicode() <= 0xFF)
        return kLatin1Letters[base.unicode() - 0xC0];
    return base.toLower().unicode();
}

} // namespace

void appendFolded(QString& out, QStringView text) {
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c < 0x80)
            out.append(QChar(c >= u'A' && c <= u'Z' ? char16_t(c + 0x20) : c));
        else if (c >= 0xC0 && c <= 0xFF)
            out.append(QChar(kLatin1Letters[c - 0xC0]));
        else if (c < 0xC0)
            out.append(ch.toLower());
        else if (const char16_t f = foldOther(ch))
            out.append(QChar(f));
    }
}

QString fold(QStringView text) {
    QString out;
    out.reserve(text.size());
    appendFolded(out, text);
    return out;
}

QStringList words(QStringView text) {
    const QString folded = fold(text);
    QStringList out;
    forEachWord(folded, [&](QStringView w) { out.push_back(w.toString()); });
    return out;
}

bool matches(const QStringList& words, const QStringList& queryWords) {
    for (const QString& q : queryWords) {
        bool found = false;
        for (const QString& w : words)
            if (w.startsWith(q)) {
                found = true;
                break;
            }
        if (!found)
            return false;
    }
    return true;
}

} // namespace searchtext

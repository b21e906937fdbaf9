#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// The rule the search boxes share: capitals and accents do not matter ("Maria" finds "María",
// "nino" finds "niño"), and a query is words, each the beginning of some word of the text, in any
// order ("lopez maria" finds "María López").
namespace searchtext {

// Lower case without accents or other marks: "Ñandú" → "nandu". Latin-1 by table (the Spanish
// texts), other letters through their Unicode decomposition; a combining mark is dropped.
QString fold(QStringView text);
// Appends the folded form of `text` to `out`.
void appendFolded(QString& out, QStringView text);

// Whether a folded character belongs to a word: a letter or a digit.
inline bool isWordChar(QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x80)
        return (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z');
    return c.isLetterOrNumber();
}

// Calls `each(QStringView word)` for every word of an already folded text: runs of letters and
// digits, where a point between two of them stays inside ("j06.9" is one word).
template <typename F> void forEachWord(QStringView folded, F&& each) {
    const qsizetype n = folded.size();
    qsizetype i = 0;
    while (i < n) {
        while (i < n && !isWordChar(folded[i]))
            ++i;
        const qsizetype start = i;
        while (i < n) {
            if (isWordChar(folded[i]))
                ++i;
            else if (folded[i] == u'.' && i + 1 < n && isWordChar(folded[i + 1]))
                i += 2;
            else
                break;
        }
        if (i > start)
            each(folded.sliced(start, i - start));
    }
}

// The folded words of a text, in order.
QStringList words(QStringView text);

// Whether every query word begins some word of `words` (both folded). No query words: true.
bool matches(const QStringList& words, const QStringList& queryWords);

} // namespace searchtext

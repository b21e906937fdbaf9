/*
 * Loads the CIE-10 catalogue on first use and searches it by words or by exact code. parse tries
 * up to three readers, from the fastest to the most general. ensureLoaded then folds the entries,
 * numbers their distinct words in sorted order and builds two indexes: the words of each entry and
 * the entries of each word. find expands the query through the synonym table, turns each word into
 * a run of the sorted vocabulary, collects candidates from the rarest term and tests them against
 * all terms. The indexes hold positions in m_entries, so they must be replaced together with it.
 */
#include "services/Cie10Service.h"

#include "domain/SearchText.h"
#include "json/Json.h"
#include "net/Errors.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <bit>
#include <optional>
#include <string>
#include <string_view>

namespace {

// Reads the catalogue straight from the JSON text, without building a document: the asset is a
// long array and this is most of the load. A container under `code` or `desc` stops it, and the
// general reader then decides that member's text form.
class CatalogueReader final : public nlohmann::json_sax<Json> {
public:
    // Filled as each object closes, so it is complete only when sax_parse has returned true.
    QList<Cie10Entry> entries;
    // Marks a shape that no other reader would accept: parse throws at once instead of going on to
    // parseDocument.
    bool notAnArrayOfObjects = false;
    bool containerValue = false;

    bool null() override { return value(QString()); }
    bool boolean(bool v) override { return value(v ? QStringLiteral("true") : QStringLiteral("false")); }
    bool number_integer(number_integer_t v) override { return value(QString::number(v)); }
    bool number_unsigned(number_unsigned_t v) override { return value(QString::number(v)); }
    bool number_float(number_float_t v, const string_t&) override { return value(json::realText(v)); }
    bool string(string_t& v) override { return value(QString::fromUtf8(v.data(), qsizetype(v.size()))); }
    // JSON text has no binary values; the override only completes the interface.
    bool binary(binary_t&) override { return true; }

    bool start_object(std::size_t) override {
        if (m_depth == 0)
            return wrongShape();
        if (m_depth == 2 && m_field != Field::Other)
            return container();
        // A new entry starts with both texts empty, so an object without `desc` cannot inherit the
        // previous one's.
        if (m_depth == 1) {
            m_code.clear();
            m_desc.clear();
        }
        ++m_depth;
        return true;
    }
    bool key(string_t& k) override {
        // Keys deeper down are ignored and m_field stays at Other, so {"x": {"code": "A"}} gives
        // the entry no code.
        if (m_depth == 2)
            m_field = k == "code" ? Field::Code : k == "desc" ? Field::Desc : Field::Other;
        return true;
    }
    bool end_object() override {
        // Coming back to depth 1 means that an entry has closed. One whose code is missing, null
        // or empty is dropped; a missing description is kept as empty text.
        if (--m_depth == 1 && !m_code.isEmpty())
            entries.push_back(Cie10Entry(std::move(m_code), std::move(m_desc)));
        return true;
    }
    bool start_array(std::size_t) override {
        // At depth 0 the array is the catalogue itself; at depth 1 it would be an element, which
        // must be an object.
        if (m_depth == 1)
            return wrongShape();
        if (m_depth == 2 && m_field != Field::Other)
            return container();
        ++m_depth;
        return true;
    }
    bool end_array() override {
        --m_depth;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    enum class Field { Code, Desc, Other };
    // Containers open so far: 0 before the outer array, 1 between its elements, 2 directly inside
    // an entry, 3 or more inside a nested value of some other member.
    int m_depth = 0;
    Field m_field = Field::Other;
    QString m_code, m_desc;

    // The scalar callbacks above end here with the text form of their value. When a key is
    // repeated the last value wins, as in PlainReader.
    bool value(QString text) {
        if (m_depth <= 1)
            return wrongShape(); // a scalar at the top or as an element
        if (m_depth == 2) {
            if (m_field == Field::Code)
                m_code = std::move(text);
            else if (m_field == Field::Desc)
                m_desc = std::move(text);
        }
        return true;
    }
    bool wrongShape() {
        notAnArrayOfObjects = true;
        return false;
    }
    bool container() {
        containerValue = true;
        return false;
    }
};

// The asset's own shape read by hand, a few times faster than a general JSON reader: an array of
// objects whose members are strings or null. Anything else (numbers, nested values, text that is
// not JSON) answers nothing, and the general reader takes over.
class PlainReader {
public:
    // Keeps raw pointers into the text, so the array must outlive the reader.
    explicit PlainReader(const QByteArray& text) : m_p(text.constData()), m_end(text.constData() + text.size()) {}

    // A mismatch anywhere, even in the last entry, gives up the whole attempt, so that the next
    // reader starts from the beginning and no partial list gets out.
    std::optional<QList<Cie10Entry>> read() {
        QList<Cie10Entry> out;
        if (!next('['))
            return std::nullopt;
        if (!next(']')) {
            do {
                if (!next('{'))
                    return std::nullopt;
                QString code, desc;
                if (!next('}')) {
                    // After a comma the loop demands another member, so a trailing comma is
                    // refused, as JSON requires.
                    do {
                        skipBlanks();
                        QByteArrayView key;
                        // Kept apart from m_scratch: key may be a view of this buffer and is still
                        // compared after the value has been read into the other one.
                        std::string keyScratch;
                        if (!string(key, keyScratch) || !next(':'))
                            return std::nullopt;
                        skipBlanks();
                        QString value;
                        if (m_p < m_end && *m_p == '"') {
                            QByteArrayView bytes;
                            if (!string(bytes, m_scratch))
                                return std::nullopt;
                            value = m_decoder.decode(bytes);
                        } else if (m_end - m_p >= 4 && QByteArrayView(m_p, 4) == "null") {
                            m_p += 4;
                        } else {
                            return std::nullopt;
                        }
                        if (key == "code")
                            code = std::move(value);
                        else if (key == "desc")
                            desc = std::move(value);
                    } while (next(','));
                    if (!next('}'))
                        return std::nullopt;
                }
                if (!code.isEmpty())
                    out.push_back(Cie10Entry(std::move(code), std::move(desc)));
            } while (next(','));
            if (!next(']'))
                return std::nullopt;
        }
        skipBlanks();
        // The decoder remembers malformed UTF-8 from the values, so one test here covers them all.
        // Text left after the closing bracket also rejects the attempt.
        if (m_p != m_end || m_decoder.hasError())
            return std::nullopt;
        return out;
    }

private:
    const char* m_p;
    const char* m_end;
    std::string m_scratch;
    QStringDecoder m_decoder{QStringDecoder::Utf8};

    void skipBlanks() {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }
    // On a mismatch only the blanks have been passed, so the caller can go on to try another
    // character.
    bool next(char c) {
        skipBlanks();
        if (m_p < m_end && *m_p == c) {
            ++m_p;
            return true;
        }
        return false;
    }
    static int hex(char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }
    bool unit(char32_t& out) {
        if (m_end - m_p < 4)
            return false;
        out = 0;
        for (int i = 0; i < 4; ++i) {
            const int h = hex(m_p[i]);
            if (h < 0)
                return false;
            out = out * 16 + char32_t(h);
        }
        m_p += 4;
        return true;
    }
    // U+00E9 takes two bytes: 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9. The caller never passes
    // half of a surrogate pair, and a joined pair reaches 0x10FFFF at most, so four bytes are
    // enough.
    static void appendUtf8(std::string& out, char32_t cp) {
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }
    // The UTF-8 bytes of the string at the cursor: a view of the text itself, or of `scratch` when
    // the string has escapes.
    bool string(QByteArrayView& out, std::string& scratch) {
        if (m_p >= m_end || *m_p != '"')
            return false;
        const char* start = ++m_p;
        // A string without escapes ends in this loop and is returned as a view, with nothing
        // copied. Raw control characters are not allowed in a JSON string.
        while (m_p < m_end && *m_p != '"' && *m_p != '\\') {
            if (static_cast<unsigned char>(*m_p) < 0x20)
                return false;
            ++m_p;
        }
        if (m_p < m_end && *m_p == '"') {
            out = QByteArrayView(start, m_p - start);
            ++m_p;
            return true;
        }
        // A backslash or the end of the text stopped the scan. What was read so far goes to
        // scratch and the rest is unescaped behind it; at the end of the text the loop does not
        // run and the check after it fails.
        scratch.assign(start, m_p);
        while (m_p < m_end && *m_p != '"') {
            const char c = *m_p++;
            if (static_cast<unsigned char>(c) < 0x20)
                return false;
            if (c != '\\') {
                scratch += c;
                continue;
            }
            if (m_p >= m_end)
                return false;
            switch (*m_p++) {
            case '"': scratch += '"'; break;
            case '\\': scratch += '\\'; break;
            case '/': scratch += '/'; break;
            case 'b': scratch += '\b'; break;
            case 'f': scratch += '\f'; break;
            case 'n': scratch += '\n'; break;
            case 'r': scratch += '\r'; break;
            case 't': scratch += '\t'; break;
            case 'u': {
                char32_t cp = 0;
                // A low surrogate cannot come first, and a high one must be followed at once by
                // the escape of a low one, since half a pair has no UTF-8 form.
                if (!unit(cp) || (cp >= 0xDC00 && cp <= 0xDFFF))
                    return false;
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    char32_t low = 0;
                    if (m_end - m_p < 2 || m_p[0] != '\\' || m_p[1] != 'u')
                        return false;
                    m_p += 2;
                    if (!unit(low) || low < 0xDC00 || low > 0xDFFF)
                        return false;
                    // Each half gives ten bits: D83D and DE00 make 0x10000 + (0x3D << 10) + 0x200
                    // = 0x1F600.
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                }
                appendUtf8(scratch, cp);
                break;
            }
            default:
                return false;
            }
        }
        if (m_p >= m_end)
            return false;
        ++m_p;
        out = QByteArrayView(scratch.data(), qsizetype(scratch.size()));
        return true;
    }
};

// The most general and slowest way: the whole document is built, and json::text decides the text
// form of a nested value. With exceptions turned off, bad JSON gives a discarded value, which is
// not an array and so meets the first error.
QList<Cie10Entry> parseDocument(const QByteArray& text) {
    const Json doc = Json::parse(text.cbegin(), text.cend(), nullptr, false);
    if (!doc.is_array())
        throw ClientException(QStringLiteral("El catálogo CIE-10 no es una lista JSON"));
    QList<Cie10Entry> out;
    out.reserve(qsizetype(doc.size()));
    for (const Json& element : doc) {
        if (!element.is_object())
            throw ClientException(QStringLiteral("El catálogo CIE-10 tiene un elemento que no es un objeto"));
        QString code = json::text(element, "code");
        if (code.isEmpty())
            continue;
        out.push_back(Cie10Entry(std::move(code), json::text(element, "desc")));
    }
    return out;
}

// Marks a free slot in the word table of ensureLoaded; 0 would not do, as it is the number of the
// first word.
constexpr quint32 kNoWord = 0xFFFFFFFFu;

// Everyday words a physician types, and the catalogue's wording they stand for: a phrase (folded,
// words in order, small words such as "de" left out when matching) and its meanings, each a group
// of words that must all match ("|" between meanings). What was typed is always searched as well.
struct Synonym {
    const char* phrase;
    const char* meanings;
};
// Row order counts only between phrases with the same number of words: the sort is stable and
// terms takes the first that fits, so "resf" is matched by the "resfrio" row.
constexpr Synonym kSynonyms[] = {
    {"presion alta", "hipertension"},
    {"presion arterial alta", "hipertension"},
    {"hipertension arterial", "hipertension"},
    {"hta", "hipertension"},
    {"presion baja", "hipotension"},
    {"azucar", "diabetes|hiperglicemia"},
    {"glucosa alta", "diabetes|hiperglicemia"},
    {"dm", "diabetes"},
    {"dm2", "e11"},
    {"dm 2", "e11"},
    {"tipo 2", "e11"},
    {"dm1", "e10"},
    {"dm 1", "e10"},
    {"tipo 1", "e10"},
    {"gripe", "influenza"},
    {"resfrio", "rinofaringitis"},
    {"resfriado", "rinofaringitis"},
    {"catarro", "rinofaringitis"},
    {"ira", "infeccion aguda respiratorias"},
    {"itu", "infeccion vias urinarias"},
    {"ivu", "infeccion vias urinarias"},
    {"colesterol", "hipercolesterolemia|hiperlipidemia"},
    {"trigliceridos", "hipergliceridemia|hiperlipidemia"},
    {"dislipidemia", "hiperlipidemia|hipercolesterolemia|hipergliceridemia"},
    {"acidez", "gastritis|reflujo|dispepsia"},
    {"agruras", "gastritis|reflujo|dispepsia"},
    {"dolor de cabeza", "cefalea|migrana"},
    {"dolor de espalda", "lumbago|dorsalgia"},
    {"dolor de garganta", "faringitis|amigdalitis"},
    {"dolor de estomago", "dolor abdominal|gastritis|dispepsia"},
    {"dolor de barriga", "dolor abdominal"},
    {"dolor de oido", "otalgia|otitis"},
    {"dolor de muela", "caries|pulpitis"},
    {"diarrea", "gastroenteritis"},
    {"eda", "gastroenteritis|diarrea"},
    {"estrenimiento", "constipacion"},
    {"vomitos", "vomito"},
    {"nauseas", "nausea"},
    {"mareos", "mareo"},
    {"falta de aire", "disnea"},
    {"ahogo", "disnea"},
    {"asma bronquial", "asma"},
    {"anemia ferropenica", "anemia hierro"},
    {"epoc", "enfermedad pulmonar obstructiva"},
    {"sobrepeso", "obesidad"},
    {"tiroides", "hipotiroidismo|tirotoxicosis"},
    {"calentura", "fiebre"},
    {"hongos", "tina|micosis|candidiasis"},
    {"piojos", "pediculosis"},
    {"sarna", "escabiosis"},
    {"lombrices", "parasitosis|ascariasis|enterobiasis"},
    {"oxiuros", "enterobiasis"},
    {"depresion", "depresivo"},
    {"nervios", "ansiedad"},
    {"varices", "varicosas"},
    {"almorranas", "hemorroides"},
    {"ojo rojo", "conjuntivitis"},
    {"golpe", "contusion|traumatismo"},
    {"cancer", "tumor maligno"},
    {"chequeo", "examen medico general"},
    {"control prenatal", "supervision embarazo"},
};

// Small words left out of a query (unless it has nothing else): the catalogue's wording seldom
// repeats them the way they are typed ("dolor de pecho" for "Dolor en el pecho").
bool isSmallWord(QStringView w) {
    static const QStringList kSmall{QStringLiteral("de"), QStringLiteral("del"), QStringLiteral("la"),
                                    QStringLiteral("las"), QStringLiteral("el"), QStringLiteral("los"),
                                    QStringLiteral("en"), QStringLiteral("y"), QStringLiteral("e"),
                                    QStringLiteral("con"), QStringLiteral("por"), QStringLiteral("al"),
                                    QStringLiteral("a"), QStringLiteral("o"), QStringLiteral("u"),
                                    QStringLiteral("un"), QStringLiteral("una"), QStringLiteral("para")};
    return kSmall.contains(w);
}

QStringList significantWords(const QString& text) {
    const QStringList all = searchtext::words(text);
    QStringList out;
    for (const QString& w : all)
        if (!isSmallWord(w))
            out.push_back(w);
    // Empty only when the text holds no word at all, which find treats as an empty query.
    return out.isEmpty() ? all : out;
}

struct ParsedSynonym {
    QStringList phrase;
    QList<QStringList> meanings;
};

// Built once, on first use. Phrases go through the same significantWords as the query, so "dolor
// de cabeza" is stored as "dolor", "cabeza" and lines up word for word with what terms compares.
const std::vector<ParsedSynonym>& parsedSynonyms() {
    static const std::vector<ParsedSynonym> table = [] {
        std::vector<ParsedSynonym> out;
        for (const Synonym& s : kSynonyms) {
            ParsedSynonym p{significantWords(QString::fromLatin1(s.phrase)), {}};
            for (const QString& meaning : QString::fromLatin1(s.meanings).split(QLatin1Char('|')))
                p.meanings.push_back(significantWords(meaning));
            out.push_back(std::move(p));
        }
        // The longest phrase is tried first.
        std::stable_sort(out.begin(), out.end(),
                         [](const ParsedSynonym& a, const ParsedSynonym& b) { return a.phrase.size() > b.phrase.size(); });
        return out;
    }();
    return table;
}

// A typed word stands for a word of a phrase when it is that word, or begins it with three letters
// or more ("dolor de cab" is already "dolor de cabeza").
bool standsFor(const QString& typed, const QString& word) {
    return typed == word || (typed.size() >= 3 && word.startsWith(typed));
}

// What a query asks: every term must match; a term matches when one of its meanings does; a
// meaning matches when each of its words begins some word of the entry.
using Meaning = QStringList;
using Term = QList<Meaning>;

// Goes from left to right, taking the longest phrase that fits at each position, or else the
// single word. "dolor de cabeza fuerte" gives two terms: one with the meanings "dolor cabeza",
// "cefalea" and "migrana", and one with "fuerte".
QList<Term> terms(const QString& query) {
    const QStringList words = significantWords(query);
    QList<Term> out;
    qsizetype i = 0;
    while (i < words.size()) {
        const ParsedSynonym* found = nullptr;
        for (const ParsedSynonym& s : parsedSynonyms()) {
            // Enough words must remain for the phrase, which also keeps words[i + k] in range.
            if (s.phrase.isEmpty() || s.phrase.size() > words.size() - i)
                continue;
            bool all = true;
            for (qsizetype k = 0; k < s.phrase.size() && all; ++k)
                all = standsFor(words[i + k], s.phrase[k]);
            if (all) {
                found = &s;
                break;
            }
        }
        if (!found) {
            out.push_back(Term{Meaning{words[i]}});
            ++i;
            continue;
        }
        Term term{words.mid(i, found->phrase.size())};
        term.append(found->meanings);
        out.push_back(std::move(term));
        // Passes over the whole phrase, so its words are not asked for again as terms of their
        // own.
        i += found->phrase.size();
    }
    return out;
}

} // namespace

// One service for the whole process; creating it is cheap, because the catalogue is read only when
// entries are first needed.
Cie10Service& Cie10Service::instance() {
    static Cie10Service service;
    return service;
}

QString Cie10Service::defaultAssetPath() {
    return QStringLiteral(":/assets/data/cie10_common.json");
}

Cie10Service::Cie10Service(QString assetPath) : m_assetPath(std::move(assetPath)) {}

QList<Cie10Entry> Cie10Service::parse(const QByteArray& text) {
    if (auto plain = PlainReader(text).read())
        return std::move(*plain);
    // Accepts what PlainReader refuses, such as numbers: {"code": 10} gives the code "10".
    CatalogueReader reader;
    if (Json::sax_parse(text.cbegin(), text.cend(), &reader))
        return std::move(reader.entries);
    if (reader.notAnArrayOfObjects)
        throw ClientException(QStringLiteral("El catálogo CIE-10 no es una lista de objetos JSON"));
    // Text that is not JSON fails there too, with its own message.
    return parseDocument(text);
}

// Builds everything in locals and moves it to the members at the end, so a missing or bad asset
// leaves the service unloaded and the next call tries again.
void Cie10Service::ensureLoaded() {
    if (m_entries)
        return;
    QFile file(m_assetPath);
    if (!file.open(QIODevice::ReadOnly))
        throw ClientException(QStringLiteral("No se pudo leer el catálogo CIE-10"));
    const QByteArray text = file.readAll();
    QList<Cie10Entry> entries = parse(text);

    // Every entry's code and description folded into one text; each word a view of it, numbered in
    // order of first sight, then the numbers mapped to the sorted order.
    QString folded;
    folded.reserve(text.size());
    // Offsets rather than views, because folded may still be reallocated while entries are
    // appended. Views are taken only once it is complete, and it must not change after that.
    std::vector<std::pair<qsizetype, qsizetype>> spans; // (start, length) of each entry's text
    spans.reserve(std::size_t(entries.size()));
    for (const Cie10Entry& e : entries) {
        const qsizetype start = folded.size();
        searchtext::appendFolded(folded, e.code());
        folded.append(QLatin1Char(' '));
        searchtext::appendFolded(folded, e.description());
        spans.emplace_back(start, folded.size() - start);
    }
    // Distinct words by an open-addressing table with a cheap hash (FNV-1a): a general hash
    // table is most of the load here.
    std::vector<QStringView> words;
    // The size stays a power of two, so that hash & (size - 1) picks a slot; it starts at 32,768.
    std::vector<quint32> table(1 << 15, kNoWord);
    auto hashOf = [](QStringView w) {
        quint64 h = 1469598103934665603ull;
        for (const QChar c : w)
            h = (h ^ c.unicode()) * 1099511628211ull;
        return h;
    };
    auto idOf = [&](QStringView w) -> quint32 {
        // Growing at half full guarantees a free slot, without which the probing loops would not
        // end. Once 16,384 words are stored, the next call doubles the table to 65,536; the words
        // keep their numbers and only the slots are worked out again.
        if (words.size() * 2 >= table.size()) {
            std::vector<quint32> bigger(table.size() * 2, kNoWord);
            for (quint32 id = 0; id < quint32(words.size()); ++id) {
                std::size_t at = hashOf(words[id]) & (bigger.size() - 1);
                while (bigger[at] != kNoWord)
                    at = (at + 1) & (bigger.size() - 1);
                bigger[at] = id;
            }
            table = std::move(bigger);
        }
        std::size_t at = hashOf(w) & (table.size() - 1);
        // Different words can land on the same slot, so the text itself is compared, and a
        // collision moves on to the next slot, wrapping at the end.
        while (table[at] != kNoWord) {
            if (words[table[at]] == w)
                return table[at];
            at = (at + 1) & (table.size() - 1);
        }
        table[at] = quint32(words.size());
        words.push_back(w);
        return table[at];
    };
    std::vector<quint32> wordIds;
    std::vector<quint32> wordStarts;
    wordIds.reserve(std::size_t(entries.size()) * 10);
    wordStarts.reserve(std::size_t(entries.size()) + 1);
    for (const auto& [start, length] : spans) {
        // Entry e owns wordIds from wordStarts[e] up to wordStarts[e + 1]; the extra value pushed
        // after the loop closes the last entry.
        wordStarts.push_back(quint32(wordIds.size()));
        searchtext::forEachWord(QStringView(folded).sliced(start, length),
                                [&](QStringView w) { wordIds.push_back(idOf(w)); });
    }
    wordStarts.push_back(quint32(wordIds.size()));
    std::vector<quint32> order(words.size());
    for (quint32 i = 0; i < quint32(order.size()); ++i)
        order[i] = i;
    // Code-unit order, as QString's own comparison, which the search's binary searches use.
    auto units = [&](quint32 id) { return std::u16string_view(words[id].utf16(), std::size_t(words[id].size())); };
    std::sort(order.begin(), order.end(), [&](quint32 a, quint32 b) { return units(a) < units(b); });
    std::vector<quint32> rank(words.size());
    std::vector<QString> vocabulary;
    vocabulary.reserve(words.size());
    // order lists the first-sight numbers in sorted order, and rank is its inverse. For "tos",
    // "asma", "fiebre" seen in that order, order is {1, 2, 0} and rank is {2, 0, 1}, so "tos"
    // changes from 0 to 2.
    for (quint32 r = 0; r < quint32(order.size()); ++r) {
        rank[order[r]] = r;
        // Copied out, because the views point into folded, which ends with this method.
        vocabulary.push_back(words[order[r]].toString());
    }
    // From here on a word's number is its position in the vocabulary, which lets find test a typed
    // prefix as a range of numbers.
    for (quint32& id : wordIds)
        id = rank[id];

    // The entries holding each word, the words in vocabulary order: the entries holding any word
    // of a run of the vocabulary are one stretch of this list.
    std::vector<quint32> postingStarts(vocabulary.size() + 1, 0);
    // A counting sort: each count is stored one place to the right, so that the running sum leaves
    // the start of word w at postingStarts[w]. Words used 2, 1 and 3 times give {0, 2, 1, 3} and
    // then {0, 2, 3, 6}.
    for (std::size_t e = 0; e + 1 < wordStarts.size(); ++e)
        for (quint32 i = wordStarts[e]; i < wordStarts[e + 1]; ++i)
            ++postingStarts[wordIds[i] + 1];
    for (std::size_t w = 1; w < postingStarts.size(); ++w)
        postingStarts[w] += postingStarts[w - 1];
    std::vector<quint32> postings(wordIds.size());
    {
        // The next free place for each word. Entries are walked in order, so each word's list is
        // ascending; an entry that repeats a word is listed once for each occurrence.
        std::vector<quint32> next(postingStarts.begin(), postingStarts.end() - 1);
        for (std::size_t e = 0; e + 1 < wordStarts.size(); ++e)
            for (quint32 i = wordStarts[e]; i < wordStarts[e + 1]; ++i)
                postings[next[wordIds[i]]++] = quint32(e);
    }

    m_vocabulary = std::move(vocabulary);
    m_wordIds = std::move(wordIds);
    m_wordStarts = std::move(wordStarts);
    m_postings = std::move(postings);
    m_postingStarts = std::move(postingStarts);
    // Comes last, since a filled m_entries is the sign that the index tables are ready.
    m_entries = std::move(entries);
}

const QList<Cie10Entry>& Cie10Service::entries() {
    ensureLoaded();
    return *m_entries;
}

// Answers at most kMaxResults entries in catalogue order, with no ranking. A query without words
// gives the first entries of the catalogue.
QList<Cie10Entry> Cie10Service::find(const QString& query) {
    const QList<Cie10Entry>& all = entries();
    const QList<Term> asked = terms(query);
    if (asked.isEmpty())
        return all.mid(0, kMaxResults);

    // Each meaning as runs of the sorted vocabulary: the words that a typed word begins. A meaning
    // with a word that begins nothing cannot match; a term left without meanings ends the search.
    struct Range {
        // Half-open positions in m_vocabulary: from belongs to the run, to does not.
        quint32 from, to;
    };
    using MeaningRanges = std::vector<Range>;
    std::vector<std::vector<MeaningRanges>> wanted;
    wanted.reserve(std::size_t(asked.size()));
    for (const Term& term : asked) {
        std::vector<MeaningRanges> meanings;
        for (const Meaning& meaning : term) {
            MeaningRanges ranges;
            for (const QString& word : meaning) {
                // Words with the same beginning are neighbours in sorted order. In "asma",
                // "asmatico", "ataque" the typed "asm" gives the run from 0 to 2.
                const auto lo = std::lower_bound(m_vocabulary.begin(), m_vocabulary.end(), word);
                const auto hi = std::partition_point(lo, m_vocabulary.end(),
                                                     [&](const QString& v) { return v.startsWith(word); });
                if (lo == hi) {
                    // Drops the runs already found, so the check below discards the meaning
                    // instead of letting it match on part of its words.
                    ranges.clear();
                    break;
                }
                ranges.push_back({quint32(lo - m_vocabulary.begin()), quint32(hi - m_vocabulary.begin())});
            }
            if (!ranges.empty())
                meanings.push_back(std::move(ranges));
        }
        if (meanings.empty())
            return {};
        wanted.push_back(std::move(meanings));
    }

    // The candidates: the entries holding a word of the term with the fewest of them (for each of
    // its meanings, the meaning's rarest run), marked in a bit set so they come in catalogue order.
    auto postingCount = [&](Range r) { return m_postingStarts[r.to] - m_postingStarts[r.from]; };
    auto rarest = [&](const MeaningRanges& ranges) {
        return *std::min_element(ranges.begin(), ranges.end(),
                                 [&](Range a, Range b) { return postingCount(a) < postingCount(b); });
    };
    // A matching entry must satisfy every term, so the candidates of one are enough, and the
    // cheapest is chosen. A term whose meanings cost 5 and 12 counts 17 and loses to a single word
    // that costs 9.
    std::size_t pick = 0;
    quint64 fewest = ~quint64(0);
    for (std::size_t t = 0; t < wanted.size(); ++t) {
        quint64 count = 0;
        for (const MeaningRanges& ranges : wanted[t])
            count += postingCount(rarest(ranges));
        if (count < fewest) {
            fewest = count;
            pick = t;
        }
    }
    // One bit for each entry, rounded up to whole blocks: 130 entries need (130 + 63) / 64 = 3. An
    // entry marked twice still appears once.
    std::vector<quint64> marked((std::size_t(all.size()) + 63) / 64, 0);
    for (const MeaningRanges& ranges : wanted[pick]) {
        const Range r = rarest(ranges);
        for (quint32 i = m_postingStarts[r.from]; i < m_postingStarts[r.to]; ++i)
            marked[m_postings[i] / 64] |= quint64(1) << (m_postings[i] % 64);
    }

    QList<Cie10Entry> out;
    const quint32* ids = m_wordIds.data();
    for (std::size_t block = 0; block < marked.size(); ++block) {
        // bits &= bits - 1 clears the lowest set bit, and countr_zero gives its position: bit 5 of
        // block 2 is entry 133.
        for (quint64 bits = marked[block]; bits; bits &= bits - 1) {
            const std::size_t e = block * 64 + std::size_t(std::countr_zero(bits));
            const quint32* first = ids + m_wordStarts[e];
            const quint32* last = ids + m_wordStarts[e + 1];
            auto has = [&](Range r) {
                // One unsigned comparison tests both ends of the run, because a number below from
                // wraps round to a huge one. For a run from 10 to 13, word 12 gives 2 < 3, while
                // word 9 gives 4294967295.
                for (const quint32* p = first; p != last; ++p)
                    if (*p - r.from < r.to - r.from)
                        return true;
                return false;
            };
            bool allTerms = true;
            // The picked term is tested again as well, since its candidates were found by only one
            // run of a meaning that may have several.
            for (const auto& meanings : wanted) {
                bool any = false;
                for (const MeaningRanges& ranges : meanings) {
                    any = std::all_of(ranges.begin(), ranges.end(), has);
                    if (any)
                        break;
                }
                if (!any) {
                    allTerms = false;
                    break;
                }
            }
            if (allTerms) {
                out.push_back(all[qsizetype(e)]);
                // Candidates come in ascending order, so stopping here keeps the first matches of
                // the catalogue.
                if (out.size() == kMaxResults)
                    return out;
            }
        }
    }
    return out;
}

std::optional<Cie10Entry> Cie10Service::exact(const QString& code) {
    const QList<Cie10Entry>& all = entries();
    // The code is folded like the indexed text, so that it can be looked up as a whole word and
    // not as a prefix. Blank input answers nothing.
    const QString key = searchtext::fold(code.trimmed());
    if (key.isEmpty())
        return std::nullopt;
    // A code is a word of its own entry: only the entries holding that word can have it.
    const auto it = std::lower_bound(m_vocabulary.begin(), m_vocabulary.end(), key);
    if (it == m_vocabulary.end() || *it != key)
        return std::nullopt;
    const auto word = std::size_t(it - m_vocabulary.begin());
    // An entry that only mentions the code in its description is in this list too, so the code
    // itself is compared. If several entries share it, the first in the catalogue is returned.
    for (quint32 i = m_postingStarts[word]; i < m_postingStarts[word + 1]; ++i) {
        const Cie10Entry& e = all[qsizetype(m_postings[i])];
        if (searchtext::fold(e.code().trimmed()) == key)
            return e;
    }
    return std::nullopt;
}

// Nothing is awaited: the catalogue is read on the calling thread, and a failure to load it comes
// out of the task.
QCoro::Task<QList<Cie10Entry>> Cie10Service::load() {
    co_return entries();
}

QCoro::Task<QList<Cie10Entry>> Cie10Service::search(QString query) {
    co_return find(query);
}

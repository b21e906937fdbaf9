#include "services/Cie10Service.h"

#include "json/Json.h"
#include "net/Errors.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

namespace {

// Reads the catalogue straight from the JSON text, without building a document: the asset is a
// long array and this is most of the load. A container under `code` or `desc` stops it, and the
// general reader then decides that member's text form.
class CatalogueReader final : public nlohmann::json_sax<Json> {
public:
    QList<Cie10Entry> entries;
    bool notAnArrayOfObjects = false;
    bool containerValue = false;

    bool null() override { return value(QString()); }
    bool boolean(bool v) override { return value(v ? QStringLiteral("true") : QStringLiteral("false")); }
    bool number_integer(number_integer_t v) override { return value(QString::number(v)); }
    bool number_unsigned(number_unsigned_t v) override { return value(QString::number(v)); }
    bool number_float(number_float_t v, const string_t&) override { return value(json::realText(v)); }
    bool string(string_t& v) override { return value(QString::fromUtf8(v.data(), qsizetype(v.size()))); }
    bool binary(binary_t&) override { return true; }

    bool start_object(std::size_t) override {
        if (m_depth == 0)
            return wrongShape();
        if (m_depth == 2 && m_field != Field::Other)
            return container();
        if (m_depth == 1) {
            m_code.clear();
            m_desc.clear();
        }
        ++m_depth;
        return true;
    }
    bool key(string_t& k) override {
        if (m_depth == 2)
            m_field = k == "code" ? Field::Code : k == "desc" ? Field::Desc : Field::Other;
        return true;
    }
    bool end_object() override {
        if (--m_depth == 1 && !m_code.isEmpty())
            entries.push_back(Cie10Entry(std::move(m_code), std::move(m_desc)));
        return true;
    }
    bool start_array(std::size_t) override {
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
    int m_depth = 0;
    Field m_field = Field::Other;
    QString m_code, m_desc;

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
    explicit PlainReader(const QByteArray& text) : m_p(text.constData()), m_end(text.constData() + text.size()) {}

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
                    do {
                        skipBlanks();
                        QByteArrayView key;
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
                if (!unit(cp) || (cp >= 0xDC00 && cp <= 0xDFFF))
                    return false;
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    char32_t low = 0;
                    if (m_end - m_p < 2 || m_p[0] != '\\' || m_p[1] != 'u')
                        return false;
                    m_p += 2;
                    if (!unit(low) || low < 0xDC00 || low > 0xDFFF)
                        return false;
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

// The lower case of `s` in UTF-8. Latin-1 text (all of the Spanish catalogue but a rare sign) by
// hand, which is what Qt's mapping gives there; anything else through Qt's full mapping.
void appendLowerUtf8(QByteArray& out, const QString& s) {
    const qsizetype start = out.size();
    for (const QChar ch : s) {
        const char16_t c = ch.unicode();
        if (c < 0x80) {
            out.append(char(c >= u'A' && c <= u'Z' ? c + 0x20 : c));
        } else if (c < 0x100) {
            const char16_t l = c >= 0xC0 && c <= 0xDE && c != 0xD7 ? char16_t(c + 0x20) : c;
            out.append(char(0xC0 | (l >> 6)));
            out.append(char(0x80 | (l & 0x3F)));
        } else {
            out.truncate(start);
            out.append(s.toLower().toUtf8());
            return;
        }
    }
}

} // namespace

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
    CatalogueReader reader;
    if (Json::sax_parse(text.cbegin(), text.cend(), &reader))
        return std::move(reader.entries);
    if (reader.notAnArrayOfObjects)
        throw ClientException(QStringLiteral("El catálogo CIE-10 no es una lista de objetos JSON"));
    // Text that is not JSON fails there too, with its own message.
    return parseDocument(text);
}

void Cie10Service::ensureLoaded() {
    if (m_entries)
        return;
    QFile file(m_assetPath);
    if (!file.open(QIODevice::ReadOnly))
        throw ClientException(QStringLiteral("No se pudo leer el catálogo CIE-10"));
    const QByteArray text = file.readAll();
    QList<Cie10Entry> entries = parse(text);

    QByteArray haystack;
    haystack.reserve(text.size());
    std::vector<quint32> starts;
    starts.reserve(std::size_t(entries.size()) + 1);
    for (const Cie10Entry& e : entries) {
        starts.push_back(quint32(haystack.size()));
        appendLowerUtf8(haystack, e.code());
        haystack.append('\0');
        appendLowerUtf8(haystack, e.description());
        haystack.append('\0');
    }
    starts.push_back(quint32(haystack.size()));
    m_haystack = std::move(haystack);
    m_starts = std::move(starts);
    m_entries = std::move(entries);
}

const QList<Cie10Entry>& Cie10Service::entries() {
    ensureLoaded();
    return *m_entries;
}

QList<Cie10Entry> Cie10Service::find(const QString& query) {
    const QList<Cie10Entry>& all = entries();
    const QString needle = query.trimmed().toLower();
    if (needle.isEmpty())
        return all.mid(0, kMaxResults);
    // A needle without NUL cannot match across the end of a code or description. One with NUL or
    // a broken surrogate (which UTF-8 cannot carry as it is) is compared entry by entry.
    if (needle.contains(QChar(0)) || !QStringView(needle).isValidUtf16())
        return scanEachEntry(needle);

    const QByteArray utf8 = needle.toUtf8();
    QList<Cie10Entry> out;
    const char* base = m_haystack.constData();
    std::size_t from = 0;
    const std::size_t size = std::size_t(m_haystack.size());
    while (from < size && out.size() < kMaxResults) {
        const void* hit = memmem(base + from, size - from, utf8.constData(), std::size_t(utf8.size()));
        if (!hit)
            break;
        const auto at = quint32(static_cast<const char*>(hit) - base);
        // The entry whose text holds the match; the scan goes on at the next entry.
        const auto next = std::upper_bound(m_starts.begin(), m_starts.end(), at);
        out.push_back(all[qsizetype(next - m_starts.begin()) - 1]);
        from = *next;
    }
    return out;
}

QList<Cie10Entry> Cie10Service::scanEachEntry(const QString& needle) const {
    QList<Cie10Entry> out;
    for (const Cie10Entry& e : *m_entries) {
        if (e.code().toLower().contains(needle) || e.description().toLower().contains(needle)) {
            out.push_back(e);
            if (out.size() == kMaxResults)
                break;
        }
    }
    return out;
}

QCoro::Task<QList<Cie10Entry>> Cie10Service::load() {
    co_return entries();
}

QCoro::Task<QList<Cie10Entry>> Cie10Service::search(QString query) {
    co_return find(query);
}

#include "services/Cie10Service.h"

#include "json/Json.h"
#include "net/Errors.h"

#include <QFile>

Cie10Service& Cie10Service::instance() {
    static Cie10Service service;
    return service;
}

QString Cie10Service::defaultAssetPath() {
    return QStringLiteral(":/assets/data/cie10_common.json");
}

Cie10Service::Cie10Service(QString assetPath) : m_assetPath(std::move(assetPath)) {}

QList<Cie10Entry> Cie10Service::parse(const QByteArray& text) {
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

void Cie10Service::ensureLoaded() {
    if (m_entries)
        return;
    QFile file(m_assetPath);
    if (!file.open(QIODevice::ReadOnly))
        throw ClientException(QStringLiteral("No se pudo leer el catálogo CIE-10"));
    QList<Cie10Entry> entries = parse(file.readAll());

    std::vector<QString> codeKeys, descriptionKeys;
    codeKeys.reserve(std::size_t(entries.size()));
    descriptionKeys.reserve(std::size_t(entries.size()));
    for (const Cie10Entry& e : entries) {
        codeKeys.push_back(e.code().toLower());
        descriptionKeys.push_back(e.description().toLower());
    }
    m_codeKeys = std::move(codeKeys);
    m_descriptionKeys = std::move(descriptionKeys);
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
    QList<Cie10Entry> out;
    for (std::size_t i = 0; i < m_codeKeys.size(); ++i) {
        if (m_codeKeys[i].contains(needle) || m_descriptionKeys[i].contains(needle)) {
            out.push_back(all[qsizetype(i)]);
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

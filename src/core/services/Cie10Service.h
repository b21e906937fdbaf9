#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

// One ICD-10 (CIE-10) catalogue entry: the code (never empty) and its Spanish description.
class Cie10Entry {
    Q_GADGET
    Q_PROPERTY(QString code READ code CONSTANT)
    Q_PROPERTY(QString description READ description CONSTANT)

public:
    Cie10Entry() = default;
    Cie10Entry(QString code, QString description) : m_code(std::move(code)), m_description(std::move(description)) {}

    const QString& code() const { return m_code; }
    const QString& description() const { return m_description; }
    bool operator==(const Cie10Entry&) const = default;

private:
    QString m_code;
    QString m_description;
};

// The ICD-10 catalogue shipped with the application, read once and then held for the run.
// A failed read keeps nothing, so the next call reads the asset again.
class Cie10Service {
public:
    static constexpr int kMaxResults = 6;

    // The shared service over the bundled asset.
    static Cie10Service& instance();
    // ":/assets/data/cie10_common.json".
    static QString defaultAssetPath();

    explicit Cie10Service(QString assetPath = defaultAssetPath());

    // Every entry in asset order. Fails (ClientException) when the asset is missing or is not a
    // JSON array of objects.
    QCoro::Task<QList<Cie10Entry>> load();
    // At most six entries whose code or description contains the query (below), in catalogue order.
    QCoro::Task<QList<Cie10Entry>> search(QString query);

    // The same, without a coroutine (benchmarks, tools).
    const QList<Cie10Entry>& entries();
    // The query trimmed and lower-cased (accents kept); empty answers the first six entries.
    QList<Cie10Entry> find(const QString& query);

    // The entries of an asset's text: code and description in their text form (a number reads as
    // its digits), an entry without a code dropped. Throws ClientException on anything but an
    // array of objects.
    static QList<Cie10Entry> parse(const QByteArray& json);

private:
    void ensureLoaded();
    QList<Cie10Entry> scanEachEntry(const QString& needle) const;

    QString m_assetPath;
    std::optional<QList<Cie10Entry>> m_entries;
    // Made once at load, so a keystroke is one pass of memmem: every entry's lower-cased code and
    // description in UTF-8, each followed by a NUL, and where each entry starts (plus the end).
    QByteArray m_haystack;
    std::vector<quint32> m_starts;
};

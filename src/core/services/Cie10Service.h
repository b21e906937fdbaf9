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
//
// The search: capitals and accents do not matter, and every typed word must begin some word of the
// code or the description, in any order ("diab tip 2"). A few everyday phrases also stand for the
// catalogue's wording ("presión alta" for "hipertensión"; see kSynonyms in the source). Matches
// come in catalogue order, whose leading block holds the common primary-care codes.
class Cie10Service {
public:
    static constexpr int kMaxResults = 30;

    // The shared service over the bundled asset.
    static Cie10Service& instance();
    // ":/assets/data/cie10_common.json".
    static QString defaultAssetPath();

    explicit Cie10Service(QString assetPath = defaultAssetPath());

    // Every entry in asset order. Fails (ClientException) when the asset is missing or is not a
    // JSON array of objects.
    QCoro::Task<QList<Cie10Entry>> load();
    // At most kMaxResults entries matching the query (below).
    QCoro::Task<QList<Cie10Entry>> search(QString query);

    // The same, without a coroutine (benchmarks, tools, the record form).
    const QList<Cie10Entry>& entries();
    // The entries matching every word of the query, in catalogue order; no words (empty, blanks,
    // signs only) answer the first entries.
    QList<Cie10Entry> find(const QString& query);
    // The first entry whose code is `code`, trimmed, capitals and accents aside ("j06.9" is J06.9);
    // nothing for anything else.
    std::optional<Cie10Entry> exact(const QString& code);

    // The entries of an asset's text: code and description in their text form (a number reads as
    // its digits), an entry without a code dropped. Throws ClientException on anything but an
    // array of objects.
    static QList<Cie10Entry> parse(const QByteArray& json);

private:
    void ensureLoaded();

    QString m_assetPath;
    std::optional<QList<Cie10Entry>> m_entries;
    // Made once at load, so a keystroke is a few binary searches and a look at the few entries
    // that can match: the distinct folded words of every code and description, sorted (the words a
    // typed word begins form one run of it); each entry's words as positions in that list; for each
    // word the entries holding it.
    std::vector<QString> m_vocabulary;
    std::vector<quint32> m_wordIds;
    std::vector<quint32> m_wordStarts;    // where each entry's words start in m_wordIds, plus the end
    std::vector<quint32> m_postings;      // entry positions, word after word
    std::vector<quint32> m_postingStarts; // where each word's entries start in m_postings, plus the end
};

#pragma once

#include "domain/Patients.h"
#include "json/Json.h"

#include <QAbstractListModel>

#include <vector>

// The patients list with its search. The records stay in one vector with their row texts and
// folded search words computed once per load; a keystroke only rebuilds the list of visible
// positions and tells the view what left and what came back.
class PatientListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY filterChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        RecordIdRole = Qt::UserRole + 1,
        TitleRole,         // `nombre`, "—" when absent
        SubtitleRole,      // "DNI: 12345678 · 987654321"
        DocumentLabelRole, // short label of the type
        DocumentNumberRole,
        PhoneRole,
        RecordRole, // the record as a map
        NoteRole,     // "Reserva online · por confirmar" or ""
        NoteToneRole, // the note's tone code
    };
    Q_ENUM(Role)

    explicit PatientListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // A list with its row texts and search words, made on any thread: a big clinic's list is
    // prepared on a worker and handed over finished.
    struct Prepared {
        JsonList records;
        std::vector<PatientRow> rows;
        std::vector<PatientSearchKey> keys;
    };
    static Prepared prepare(JsonList patients);

    // Replaces the records (kept in backend order); the filter applies again.
    void setPatients(JsonList patients) { setPrepared(prepare(std::move(patients))); }
    void setPrepared(Prepared prepared);
    const JsonList& patients() const { return m_records; }
    // The record shown at a row, or nullptr.
    const Json* patientAt(int row) const;
    Q_INVOKABLE QVariantMap get(int row) const;

    QString filter() const { return m_filter; }
    void setFilter(const QString& filter);
    int count() const { return int(m_visible.size()); }

Q_SIGNALS:
    void filterChanged();
    void countChanged();

private:
    std::vector<int> computeVisible(const QStringList& queryWords, const std::vector<int>* candidates) const;
    // Moves the view from m_visible to `next` with removals and insertions, or a reset when
    // that would take many separate steps.
    void applyVisible(std::vector<int> next);

    JsonList m_records;
    std::vector<PatientRow> m_rows;
    std::vector<PatientSearchKey> m_keys;
    std::vector<int> m_visible; // positions in m_records, ascending
    QString m_filter;
    QString m_folded;          // the filter folded (searchtext::fold)
    QStringList m_queryWords; // its words
};

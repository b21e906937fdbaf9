#pragma once

#include "json/Json.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <vector>

// Clinical records listed as rows with a title and a subtitle ready to draw, in the order the
// backend answered. The patient page and the clinical history differ only in those two texts.
class TitledRecordListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        RecordIdRole = Qt::UserRole + 1,
        TitleRole,
        SubtitleRole,
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    const JsonList& records() const { return m_records; }
    const Json* recordAt(int row) const;
    int count() const { return int(m_records.size()); }

Q_SIGNALS:
    void countChanged();

public:
    struct Texts {
        QString title;
        QString subtitle;
    };
    struct Row {
        QString id;
        Texts texts;
    };
    // Records with their rows made, ready to swap in: made on a worker for a long list.
    struct Prepared {
        JsonList records;
        std::vector<Row> rows;
    };
    static Prepared prepare(JsonList records, const std::function<Texts(const Json&)>& texts);
    // The list shown becomes `prepared`; the one it replaces is let go on a worker when long.
    void setPrepared(Prepared prepared);

protected:
    void replace(JsonList records, const std::function<Texts(const Json&)>& texts);

private:
    JsonList m_records;
    std::vector<Row> m_rows;
};

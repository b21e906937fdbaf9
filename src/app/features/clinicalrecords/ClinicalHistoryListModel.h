#pragma once

#include "json/Json.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <vector>

// The clinic's clinical records as the history lists them: title and subtitle ready to draw, in
// the order the backend answered.
class ClinicalHistoryListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by the clinical history")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        RecordIdRole = Qt::UserRole + 1,
        TitleRole,    // `diagnostico`, "Consulta" when absent
        SubtitleRole, // "<patient> · 3/6/2024"
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Both lists replaced together; the rows name each record's patient from `patients`.
    void setRecords(JsonList records, const JsonList& patients);
    const JsonList& records() const { return m_records; }
    const Json* recordAt(int row) const;
    int count() const { return int(m_records.size()); }

Q_SIGNALS:
    void countChanged();

private:
    struct Row {
        QString id;
        QString title;
        QString subtitle;
    };
    JsonList m_records;
    std::vector<Row> m_rows;
};

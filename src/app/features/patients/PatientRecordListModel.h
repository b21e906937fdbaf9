#pragma once

#include "json/Json.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <vector>

// A patient's clinical records as the patient page lists them: title and subtitle ready to draw,
// in the order the backend returned them.
class PatientRecordListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by the patient page")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        RecordIdRole = Qt::UserRole + 1,
        TitleRole,    // `diagnostico`, "Consulta" when absent
        SubtitleRole, // "7/3/2025 09:05 · <sintomas>"
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setRecords(JsonList records);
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

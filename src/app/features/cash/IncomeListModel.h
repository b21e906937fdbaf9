#pragma once

#include "json/Json.h"

#include <QAbstractListModel>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The cash register's income entries in the backend's order. A row's texts are made when the
// view asks for them (only the rows scrolled into view), so a long register costs a load and the
// month total, never a formatted text per entry.
class IncomeListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by the cash register")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        RecordIdRole = Qt::UserRole + 1,
        TitleRole,    // `monto` in soles
        SubtitleRole, // `fecha` · `metodo` · `descripcion`
        InvoiceNumberRole,
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setIncome(JsonList income);
    const JsonList& income() const { return m_income; }
    const Json* incomeAt(int row) const;
    int count() const { return int(m_income.size()); }

Q_SIGNALS:
    void countChanged();

private:
    JsonList m_income;
};

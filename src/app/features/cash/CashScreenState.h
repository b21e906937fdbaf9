#pragma once

#include "features/cash/IncomeListModel.h"
#include "screen/ScreenState.h"

#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <optional>

// The cash register ("Caja chica"): the month's total, every income entry, and per entry the
// receipt emission, the edit form and the deletion.
class CashScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractListModel* model READ itemModel CONSTANT)
    Q_PROPERTY(QString monthCaption READ monthCaption CONSTANT)
    Q_PROPERTY(QString monthTotalText READ monthTotalText NOTIFY totalChanged)
    Q_PROPERTY(QString emptyText READ emptyText CONSTANT)

public:
    explicit CashScreenState(QObject* parent = nullptr);

    IncomeListModel* model() { return &m_income; }
    QAbstractListModel* itemModel() { return &m_income; }
    QString monthCaption() const;
    // The current month's total of the list as loaded, by the clock's "now" at each call.
    double monthTotal() const;
    QString monthTotalText() const;
    QString emptyText() const;

    Q_INVOKABLE void openNew() { _openForm(std::nullopt); }
    Q_INVOKABLE void showActions(int row);

    // The clock has no signal of its own: a minute's timer asks it for the month, and a new one
    // recomputes the total while the screen stays open.
    void checkMonth();

    QCoro::Task<> _load(bool silent = false) override;
    QCoro::Task<> _openForm(std::optional<Json> existing);
    QCoro::Task<> _showActions(Json income);
    QCoro::Task<> _deleteIncome(Json income);
    // The PDF of the income's receipt in the share sheet; a failure is shown.
    QCoro::Task<> _viewReceipt(Json income);
    // The emission dialog; an issued receipt is announced and the list reloaded silently (other
    // screens are not bumped: the receipt changed nothing they show).
    QCoro::Task<> _emitInvoice(Json income);

Q_SIGNALS:
    void totalChanged();

private:
    IncomeListModel m_income;
    QTimer m_monthTimer;
    QString m_month; // the month the shown total is of
};

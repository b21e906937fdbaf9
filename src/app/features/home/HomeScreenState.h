#pragma once

#include "domain/HomeSummary.h"
#include "screen/ScreenState.h"

#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

// The landing section: the clinic's name, the next appointment, the figures of the day and the
// month from the dashboard summary, and the links to the other builds of the product.
class HomeScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(QString nextAppointment READ nextAppointment NOTIFY summaryChanged)
    Q_PROPERTY(QVariantList figures READ figures NOTIFY summaryChanged)
    Q_PROPERTY(QString appointmentsTodayLine READ appointmentsTodayLine NOTIFY summaryChanged)
    Q_PROPERTY(QVariantList chips READ chips CONSTANT)

public:
    explicit HomeScreenState(QObject* parent = nullptr);

    QString title() const;
    QString nextAppointment() const { return m_summary.nextAppointment; }
    // [{value, label, icon}] in the order of the grid (each card's accent is the theme's); the
    // month's income only for a role that may see the cash register.
    QVariantList figures() const;
    bool incomeShown() const;
    QString appointmentsTodayLine() const { return m_summary.appointmentsTodayLine; }
    // [{label, icon}]; openChip(index) opens its address.
    QVariantList chips() const;

    const HomeSummary& summary() const { return m_summary; }

    // The figure grid: 3 columns above 900 logical pixels, 2 above 500, otherwise 1; a card's
    // width over its height.
    Q_INVOKABLE static int columnsFor(double width) { return homeGridColumns(width); }
    Q_INVOKABLE static double aspectRatioFor(int columns) { return homeCardAspectRatio(columns); }

    Q_INVOKABLE void openChip(int index);

    // The dashboard summary.
    QCoro::Task<> _load(bool silent = false) override;
    void applySummary(const Json& summary);

Q_SIGNALS:
    void titleChanged();
    void summaryChanged();

protected:
    QString loadFailureText(const QString& error) const override { return homeLoadFailureMessage(error); }

private:
    HomeSummary m_summary;
};

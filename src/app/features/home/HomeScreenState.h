#pragma once

#include "domain/HomeSummary.h"
#include "live/LiveDataMixin.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

// The landing section: the clinic's name, the next appointment, the figures of the day and the
// month from the dashboard summary, and the links to the other builds of the product.
class HomeScreenState : public QObject, public QQmlParserStatus, public LiveDataMixin {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(QString subtitle READ subtitle CONSTANT)
    Q_PROPERTY(QString heroTitle READ heroTitle CONSTANT)
    Q_PROPERTY(QString nextAppointment READ nextAppointment NOTIFY summaryChanged)
    Q_PROPERTY(QVariantList figures READ figures NOTIFY summaryChanged)
    Q_PROPERTY(QString citasHoyLine READ citasHoyLine NOTIFY summaryChanged)
    Q_PROPERTY(QString devicesTitle READ devicesTitle CONSTANT)
    Q_PROPERTY(QVariantList chips READ chips CONSTANT)

public:
    explicit HomeScreenState(QObject* parent = nullptr);

    bool loading() const { return m_loading; }
    QString title() const;
    QString subtitle() const { return QStringLiteral("Consultorio digital · Perú"); }
    QString heroTitle() const { return QStringLiteral("Agenda + pacientes + historial"); }
    QString nextAppointment() const { return m_summary.nextAppointment; }
    // [{value, label, icon, accent}] in the order of the grid.
    QVariantList figures() const;
    QString citasHoyLine() const { return m_summary.citasHoyLine; }
    QString devicesTitle() const { return QStringLiteral("Sanvira en todos tus dispositivos"); }
    // [{label, icon}]; openChip(index) opens its address.
    QVariantList chips() const;

    const HomeSummary& summary() const { return m_summary; }

    // The figure grid: 3 columns above 900 logical pixels, 2 above 500, otherwise 1; a card's
    // width over its height.
    Q_INVOKABLE static int columnsFor(double width) { return homeGridColumns(width); }
    Q_INVOKABLE static double aspectRatioFor(int columns) { return homeCardAspectRatio(columns); }

    void classBegin() override {}
    void componentComplete() override { start(); }
    void start();
    void onLiveRefresh(bool silent = false) override { _load(silent); }

    Q_INVOKABLE void refresh() { _load(false); }
    Q_INVOKABLE void openChip(int index);

    QCoro::Task<> _load(bool silent = false);
    void applySummary(const Json& summary);

Q_SIGNALS:
    void loadingChanged();
    void titleChanged();
    void summaryChanged();

private:
    void setLoading(bool loading);

    bool m_loading = true;
    HomeSummary m_summary;
};

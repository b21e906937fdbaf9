#pragma once

#include "domain/Portal.h"
#include "features/portal/PortalBookingFormState.h"
#include "net/PublicApi.h"
#include "screen/ScreenState.h"

#include <QPointer>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

// The patient portal (PatientPortalScreen.qml), opened at "/patient/view?token=…" without an
// account: the patient's appointments, consultations with a prescription PDF each, and a request
// for a new appointment. It reloads itself silently every 30 seconds while it is open. Nothing
// of the patient is kept once the page closes.
class PatientPortalScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString token READ token WRITE setToken NOTIFY pageChanged)
    Q_PROPERTY(QString title READ title NOTIFY pageChanged)
    Q_PROPERTY(QString body READ body NOTIFY pageChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY pageChanged)
    Q_PROPERTY(bool offersRetry READ offersRetry NOTIFY pageChanged)
    Q_PROPERTY(bool showsTabs READ showsTabs NOTIFY pageChanged)
    Q_PROPERTY(int tab READ tab WRITE selectTab NOTIFY tabChanged)
    Q_PROPERTY(QStringList tabLabels READ tabLabels CONSTANT)
    Q_PROPERTY(QVariantList tabs READ tabs NOTIFY tabsChanged)
    Q_PROPERTY(int tabIndex READ tabIndex WRITE selectTabAt NOTIFY tabChanged)
    Q_PROPERTY(QString patientName READ patientName NOTIFY viewChanged)
    Q_PROPERTY(QString clinicName READ clinicName NOTIFY viewChanged)
    Q_PROPERTY(QString doctorLine READ doctorLine NOTIFY viewChanged)
    Q_PROPERTY(QString tagline READ tagline NOTIFY viewChanged)
    Q_PROPERTY(QString logoUrl READ logoUrl NOTIFY viewChanged)
    Q_PROPERTY(QString logoData READ logoData NOTIFY viewChanged)
    Q_PROPERTY(QVariantList appointments READ appointments NOTIFY viewChanged)
    Q_PROPERTY(QVariantList records READ records NOTIFY viewChanged)
    Q_PROPERTY(bool offersRequests READ offersRequests NOTIFY viewChanged)
    Q_PROPERTY(PortalBookingFormState* bookingForm READ bookingForm NOTIFY bookingFormChanged)
    Q_PROPERTY(QString noAppointmentsText READ noAppointmentsText CONSTANT)
    Q_PROPERTY(QString noRecordsText READ noRecordsText CONSTANT)
    Q_PROPERTY(QString requestsDisabledText READ requestsDisabledText CONSTANT)

public:
    explicit PatientPortalScreenState(QObject* parent = nullptr);

    // Set once, before the page starts (the router's query value; "" when missing).
    QString token() const { return m_page.token(); }
    void setToken(const QString& token);

    QString title() const { return m_page.title(); }
    // "loading", "error" or "content".
    QString body() const;
    QString errorText() const { return m_page.error().value_or(QString()); }
    bool offersRetry() const { return m_page.offersRetry(); }
    bool showsTabs() const { return m_page.showsTabs(); }
    // The chosen tab's portal::Tab value (the content shown); a tab not offered is refused.
    int tab() const { return int(m_tab); }
    void selectTab(int tab);
    // Every tab's label, by portal::Tab value.
    QStringList tabLabels() const;
    // The tabs offered by the view ("Historial" only for a link that shows the history), as
    // [{tab, label, icon}] in strip order; the chosen one's position in that list.
    QVariantList tabs() const;
    int tabIndex() const { return int(m_offeredTabs.indexOf(m_tab)); }
    void selectTabAt(int index);

    QString patientName() const { return m_header.patientName; }
    QString clinicName() const { return m_header.clinicName; }
    QString doctorLine() const { return m_header.doctorLine; }
    QString tagline() const { return m_header.tagline; }
    QString logoUrl() const { return m_header.logoUrl; }
    QString logoData() const { return m_header.logoData; }
    // [{title, subtitle, status, statusLabel}] in view order.
    QVariantList appointments() const { return m_appointments; }
    // [{date, offersPrescription, diagnosis, blocks: [{label, text}]}] in view order; a block per
    // "Diagnóstico", "Diagnósticos secundarios", "Tratamiento", "Indicaciones" with text.
    QVariantList records() const { return m_records; }
    bool offersRequests() const { return m_offersRequests; }
    PortalBookingFormState* bookingForm() const { return m_form; }

    QString noAppointmentsText() const { return portal::noAppointmentsText(); }
    QString noRecordsText() const { return portal::noRecordsText(); }
    QString requestsDisabledText() const { return portal::onlineRequestsDisabledText(); }

    const portal::PageState& page() const { return m_page; }
    const QTimer& refreshTimer() const { return m_refresh; }

    // The record's prescription, handed to the desktop.
    Q_INVOKABLE void downloadPdf(int row);

    // The first load, then a silent one every 30 seconds until the page closes.
    void componentComplete() override;

    // The view. Silent: neither the indicator nor a failure, and never an error cleared.
    QCoro::Task<> _load(bool silent = false) override;
    QCoro::Task<> _downloadPdf(Json record);
    // After an accepted request: a silent reload, the "Citas" tab and the message.
    void _onRequestSent();

Q_SIGNALS:
    void pageChanged();
    void viewChanged();
    void tabChanged();
    void tabsChanged();
    void bookingFormChanged();

private:
    void applyPage();
    void renewForm();

    portal::PageState m_page{QString()};
    PortalApi m_api;
    QTimer m_refresh;
    portal::Tab m_tab = portal::Tab::appointments;
    QList<portal::Tab> m_offeredTabs = portal::offeredTabs(Json::object());
    std::optional<Json> m_shownView;
    portal::Header m_header;
    QVariantList m_appointments;
    QVariantList m_records;
    bool m_offersRequests = true;
    QPointer<PortalBookingFormState> m_form;
};

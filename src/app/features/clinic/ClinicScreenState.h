#pragma once

#include "domain/Clinic.h"
#include "features/billing/BillingConfigCardState.h"
#include "screen/ScreenState.h"

#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <optional>

// The "clinic" section: the role gate, then the clinic's data, the online-booking switch and
// link, the opening days, the locations and the team, with the billing card between them. Every
// load shows the progress in place of the whole content (the billing card is then made anew, on
// the draft this state keeps, so nothing typed is lost); the screen takes no part in the live
// refresh.
class ClinicScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    // "progress", "forbidden", "error" or "content", decided again whenever role or load change.
    Q_PROPERTY(QString view READ view NOTIFY viewChanged)
    Q_PROPERTY(QString errorText READ loadError NOTIFY viewChanged)
    Q_PROPERTY(QString forbiddenTitle READ forbiddenTitle CONSTANT)
    Q_PROPERTY(QString forbiddenText READ forbiddenText CONSTANT)
    Q_PROPERTY(QString bookingSwitchSubtitle READ bookingSwitchSubtitle CONSTANT)
    Q_PROPERTY(QString name READ name NOTIFY clinicChanged)
    Q_PROPERTY(bool showRuc READ showRuc NOTIFY clinicChanged)
    Q_PROPERTY(QString rucLine READ rucLine NOTIFY clinicChanged)
    Q_PROPERTY(QString email READ email NOTIFY clinicChanged)
    Q_PROPERTY(bool onlineBooking READ onlineBooking NOTIFY clinicChanged)
    Q_PROPERTY(bool hasBookingLink READ hasBookingLink NOTIFY clinicChanged)
    Q_PROPERTY(QString bookingUrl READ bookingUrl NOTIFY clinicChanged)
    Q_PROPERTY(QString locationsHeader READ locationsHeader NOTIFY clinicChanged)
    Q_PROPERTY(QString membersHeader READ membersHeader NOTIFY clinicChanged)
    // [{title, subtitle, icon, isDefault}] in list order.
    Q_PROPERTY(QVariantList locations READ locations NOTIFY clinicChanged)
    // [{title, subtitle, initial}] in list order.
    Q_PROPERTY(QVariantList members READ members NOTIFY clinicChanged)
    Q_PROPERTY(QString inactiveLinkText READ inactiveLinkText CONSTANT)
    Q_PROPERTY(QString hoursLine READ hoursLine NOTIFY clinicChanged)
    Q_PROPERTY(QString openDaysTitle READ openDaysTitle CONSTANT)
    // [{day, label, name, checked}] Monday first.
    Q_PROPERTY(QVariantList dayChips READ dayChips NOTIFY clinicChanged)
    Q_PROPERTY(bool openOnHolidays READ openOnHolidays NOTIFY clinicChanged)
    Q_PROPERTY(QString holidaysSwitchText READ holidaysSwitchText CONSTANT)
    Q_PROPERTY(QString holidaysSwitchSubtitle READ holidaysSwitchSubtitle CONSTANT)
    // A change of the days or the holidays switch is on its way: the controls wait for it.
    Q_PROPERTY(bool savingDays READ savingDays NOTIFY savingDaysChanged)
    Q_PROPERTY(BillingConfigDraft* billingDraft READ billingDraft CONSTANT)

public:
    explicit ClinicScreenState(QObject* parent = nullptr);

    clinic::View viewKind() const;
    QString view() const;
    QString errorText() const { return loadError(); }
    QString forbiddenTitle() const { return clinic::forbiddenTitle(); }
    QString forbiddenText() const { return clinic::forbiddenText(); }
    QString bookingSwitchSubtitle() const {
        return QStringLiteral("Pacientes pueden agendar desde un enlace sin iniciar sesión");
    }

    const clinic::ClinicView& clinicView() const { return m_view; }
    const std::optional<Json>& loaded() const { return m_clinic; }
    QString name() const { return m_view.name; }
    bool showRuc() const { return m_view.showRuc; }
    QString rucLine() const { return m_view.rucLine; }
    QString email() const { return m_view.email; }
    bool onlineBooking() const { return m_view.onlineBooking; }
    bool hasBookingLink() const { return m_view.hasBookingLink; }
    QString bookingUrl() const { return m_view.bookingUrl; }
    QString locationsHeader() const { return m_view.locationsHeader; }
    QString membersHeader() const { return m_view.membersHeader; }
    QVariantList locations() const;
    QVariantList members() const;
    QString inactiveLinkText() const { return clinic::inactiveLinkText(); }
    QString hoursLine() const { return m_view.hoursLine; }
    QString openDaysTitle() const { return clinic::openDaysTitle(); }
    QVariantList dayChips() const;
    bool openOnHolidays() const { return m_view.openOnHolidays; }
    QString holidaysSwitchText() const { return clinic::holidaysSwitchText(); }
    QString holidaysSwitchSubtitle() const { return clinic::holidaysSwitchSubtitle(); }
    bool savingDays() const { return m_savingDays; }
    BillingConfigDraft* billingDraft() { return &m_billingDraft; }

    Q_INVOKABLE void retry() { refresh(); }
    // The switch asks; it shows the stored value again once the reload is done.
    Q_INVOKABLE void setOnlineBooking(bool enabled) { _toggleOnlineBooking(enabled); }
    Q_INVOKABLE void copyLink();
    Q_INVOKABLE void inviteMember() { _inviteMember(); }
    Q_INVOKABLE void addLocation() { _addLocation(); }
    // A day chip or the holidays switch asks; they show the stored value once the reply is in.
    Q_INVOKABLE void setDayOpen(int day, bool open) { _setDayOpen(day, open); }
    Q_INVOKABLE void setOpenOnHolidays(bool open) { _setOpenOnHolidays(open); }

    // Refreshed on request, with the failure in the view: a visible load shows the progress in
    // place of the whole content; a silent one (after a change of the screen's own) reads the
    // clinic in place, so the screen stays where the user was.
    QCoro::Task<> _load(bool silent = false) override;
    QCoro::Task<> _toggleOnlineBooking(bool enabled);
    QCoro::Task<> _inviteMember();
    QCoro::Task<> _addLocation();
    QCoro::Task<> _setDayOpen(int day, bool open);
    QCoro::Task<> _setOpenOnHolidays(bool open);

Q_SIGNALS:
    void viewChanged();
    void clinicChanged();
    void savingDaysChanged();

private:
    void applyLoaded(Json clinic);
    // Sends a change of the opening days or the holidays and shows the clinic it answers.
    QCoro::Task<> _saveDays(Json body);
    void setSavingDays(bool saving);

    std::optional<Json> m_clinic;
    clinic::ClinicView m_view;
    bool m_savingDays = false;
    BillingConfigDraft m_billingDraft;
};

#pragma once

#include "domain/Booking.h"
#include "features/booking/BookingChoiceState.h"
#include "net/PublicApi.h"
#include "screen/ScreenState.h"

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

// A clinic's public booking page (PublicBookingScreen.qml), opened at "/reservar/<slug>" without
// an account: the clinic's header and hours, a day, one of the offered times, the visitor's name
// and telephone, and the booking. Everything typed lives here and goes with the page.
class PublicBookingScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString slug READ slug WRITE setSlug NOTIFY pageChanged)
    Q_PROPERTY(QString title READ title NOTIFY pageChanged)
    Q_PROPERTY(QString body READ body NOTIFY pageChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY pageChanged)
    Q_PROPERTY(QString clinicName READ clinicName NOTIFY pageChanged)
    Q_PROPERTY(QString tagline READ tagline NOTIFY pageChanged)
    Q_PROPERTY(QString logoUrl READ logoUrl NOTIFY pageChanged)
    Q_PROPERTY(QString logoData READ logoData NOTIFY pageChanged)
    Q_PROPERTY(QString hoursLine READ hoursLine NOTIFY pageChanged)
    Q_PROPERTY(QString successMessage READ successMessage NOTIFY pageChanged)
    Q_PROPERTY(QString successWhen READ successWhen NOTIFY pageChanged)
    Q_PROPERTY(BookingChoiceState* choice READ choice CONSTANT)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY contactChanged)
    Q_PROPERTY(QString phone READ phone WRITE setPhone NOTIFY contactChanged)
    Q_PROPERTY(QString dni READ dni WRITE setDni NOTIFY contactChanged)
    Q_PROPERTY(QString reason READ reason WRITE setReason NOTIFY contactChanged)
    Q_PROPERTY(QString footerText READ footerText CONSTANT)
    Q_PROPERTY(QString successTitle READ successTitle CONSTANT)
    Q_PROPERTY(QStringList stepTitles READ stepTitles CONSTANT)
    Q_PROPERTY(QStringList fieldLabels READ fieldLabels CONSTANT)

public:
    explicit PublicBookingScreenState(QObject* parent = nullptr);

    // Set once, before the page starts (the router's path parameter).
    QString slug() const { return m_slug; }
    void setSlug(const QString& slug);

    QString title() const { return m_page.title(); }
    // "loading", "error", "success" or "form".
    QString body() const;
    QString errorText() const { return m_page.error().value_or(QString()); }
    QString clinicName() const { return m_page.header().clinicName; }
    QString tagline() const { return m_page.header().tagline; }
    QString logoUrl() const { return m_page.header().logoUrl; }
    QString logoData() const { return m_page.header().logoData; }
    QString hoursLine() const { return m_page.header().hoursLine; }
    QString successMessage() const { return publicbooking::successMessage(m_page.message()); }
    QString successWhen() const;
    BookingChoiceState* choice() const { return m_choice; }

    QString name() const { return m_contact.name; }
    QString phone() const { return m_contact.phone; }
    QString dni() const { return m_contact.dni; }
    QString reason() const { return m_contact.reason; }
    void setName(const QString& text);
    void setPhone(const QString& text);
    void setDni(const QString& text);
    void setReason(const QString& text);

    QString footerText() const { return publicbooking::footerText(); }
    QString successTitle() const { return publicbooking::successTitle(); }
    // "1. Elija la fecha", "2. Elija la hora", "3. Sus datos".
    QStringList stepTitles() const;
    // "Nombre completo *", "Teléfono / WhatsApp *", "DNI (opcional)", "Motivo de consulta".
    QStringList fieldLabels() const;

    const publicbooking::PageState& page() const { return m_page; }

    Q_INVOKABLE void retry() { _loadClinic(); }
    Q_INVOKABLE void submit() { _submit(); }

    // The page has nothing to refresh silently: only the first load and "Reintentar" ask.
    QCoro::Task<> _load(bool silent = false) override;
    QCoro::Task<> _loadClinic();
    QCoro::Task<> _submit();

Q_SIGNALS:
    void pageChanged();
    void contactChanged();

private:
    void applyPage();

    QString m_slug;
    PublicBookingApi m_api;
    publicbooking::PageState m_page;
    booking::Contact m_contact;
    BookingChoiceState* m_choice;
};

#pragma once

#include "domain/Booking.h"
#include "screen/StillShown.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <functional>

class ScreenState;

// The day and time steps shared by the portal's request form and the public booking page: the
// day button, the offered times as chips, the chosen time and the sending flag. The rules are
// booking::Choice; this object runs the picker and the slots query and tells QML of each change.
class BookingChoiceState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the booking pages")
    Q_PROPERTY(QString dayButtonLabel READ dayButtonLabel NOTIFY changed)
    Q_PROPERTY(bool showsTimes READ showsTimes NOTIFY changed)
    Q_PROPERTY(bool loadingTimes READ loadingTimes NOTIFY changed)
    Q_PROPERTY(bool showsNoTimes READ showsNoTimes NOTIFY changed)
    Q_PROPERTY(QStringList times READ times NOTIFY changed)
    Q_PROPERTY(QString chosenTime READ chosenTime NOTIFY changed)
    Q_PROPERTY(bool showsDetails READ showsDetails NOTIFY changed)
    Q_PROPERTY(bool sending READ sending NOTIFY changed)
    Q_PROPERTY(QString noTimesText READ noTimesText CONSTANT)

public:
    // Answers the slots reply of a day ("yyyy-MM-dd").
    using SlotsQuery = std::function<QCoro::Task<Json>(QString date)>;

    // `screen` is the page whose still-shown rule the replies obey; the object is its child or
    // its grandchild, and dies with it.
    BookingChoiceState(ScreenState* screen, QString noTimesText, SlotsQuery slots, QObject* parent);

    QString dayButtonLabel() const { return m_choice.dayButtonLabel(); }
    bool showsTimes() const { return m_choice.showsTimes(); }
    bool loadingTimes() const { return m_choice.loadingTimes(); }
    bool showsNoTimes() const { return m_choice.showsNoTimes(); }
    QStringList times() const { return m_choice.times(); }
    QString chosenTime() const { return m_choice.time().value_or(QString()); }
    bool showsDetails() const { return m_choice.showsDetails(); }
    bool sending() const { return m_choice.sending(); }
    QString noTimesText() const { return m_noTimesText; }

    const booking::Choice& choice() const { return m_choice; }
    // The clinic's opening days from its info or the portal's view: the picker greys the others.
    void setOpenDays(booking::OpenDays days) { m_openDays = std::move(days); }
    const booking::OpenDays& openDays() const { return m_openDays; }

    Q_INVOKABLE void pickDate() { _pickDate(); }
    // Answers false, changing nothing, for a time that is not offered.
    Q_INVOKABLE bool chooseTime(const QString& time);

    // The date picker from today to 60 days ahead, the clinic's closed days greyed, opening on the
    // chosen day or today (or the nearest open day); a pick
    // starts a new selection and loads its times, a cancel changes nothing.
    QCoro::Task<> _pickDate();
    // A new selection on the day (time and times cleared), then its times.
    QCoro::Task<> _chooseDay(QDate day);
    // The offered times of the day; a failure's text in the message bar.
    QCoro::Task<> _loadSlots(QDate day);
    // A day and time carried over from an earlier form of the same page: the day's times are
    // asked again, and the time stays chosen only when the reply still offers it.
    QCoro::Task<> _resume(QDate day, QString time);

    // A press on the send button: false (nothing changes) while sending or without a choice.
    bool beginSending();
    void finishSending();

    // This form and its page are still there.
    StillShown stillShown();

Q_SIGNALS:
    void changed();

private:
    QPointer<ScreenState> m_screen;
    QString m_noTimesText;
    SlotsQuery m_slots;
    booking::Choice m_choice;
    booking::OpenDays m_openDays;
};

/*
 * Guides the choice of a day and a time for a booking. Picking a day stores it and then requests
 * its times through the query given at construction; a time can be chosen from there. The rules
 * live in m_choice, and this class adds the dialogs, the waiting and one changed() signal for
 * every property.
 */
#include "features/booking/BookingChoiceState.h"

#include "di/AppProviders.h"
#include "screen/ScreenState.h"
#include "ui/Ui.h"

BookingChoiceState::BookingChoiceState(ScreenState* screen, QString noTimesText, SlotsQuery slots, QObject* parent)
    : QObject(parent), m_screen(screen), m_noTimesText(std::move(noTimesText)), m_slots(std::move(slots)) {
}

StillShown BookingChoiceState::stillShown() {
    // Covers this object and its screen, so a wait ends quietly when either has gone.
    return StillShown(this, m_screen.data());
}

bool BookingChoiceState::chooseTime(const QString& time) {
    if (!m_choice.chooseTime(time))
        return false;
    Q_EMIT changed();
    return true;
}

QCoro::Task<> BookingChoiceState::_pickDate() {
    const StillShown shown = stillShown();
    const booking::PickerRange range = booking::pickerRange(*AppProviders::instance().clock(), m_choice.day());
    // Copied into the filter, which the date picker may call while m_openDays is being replaced.
    const booking::OpenDays days = m_openDays;
    DayFilter open = [days](const QDate& day) { return days.isOpen(day); };
    const std::optional<QDate> picked =
        co_await AppProviders::instance().ui()->pickDate(range.initial, range.first, range.last, std::move(open));
    if (!shown || !picked)
        co_return;
    co_await _chooseDay(*picked);
}

QCoro::Task<> BookingChoiceState::_chooseDay(QDate day) {
    m_choice.pickDay(day);
    Q_EMIT changed();
    co_await _loadSlots(day);
}

QCoro::Task<> BookingChoiceState::_loadSlots(QDate day) {
    const StillShown shown = stillShown();
    m_choice.beginLoadingTimes();
    Q_EMIT changed();
    // The query gets the day as ISO text, such as "2025-03-09".
    const Outcome<Json> reply = co_await attempt(m_slots(day.toString(Qt::ISODate)));
    if (!shown)
        co_return;
    if (reply)
        m_choice.timesArrived(*reply.value);
    else
        AppProviders::instance().ui()->showMessage(reply.error);
    // Reached after a failure too, so the loading state does not stay on once the message is
    // shown.
    m_choice.finishLoadingTimes();
    Q_EMIT changed();
}

QCoro::Task<> BookingChoiceState::_resume(QDate day, QString time) {
    const StillShown shown = stillShown();
    co_await _chooseDay(day);
    // The times had to load first. If another day was picked meanwhile, the remembered time no
    // longer belongs to the choice and is dropped.
    if (!shown || time.isEmpty() || m_choice.day() != day)
        co_return;
    chooseTime(time);
}

// False means sending may not start, and the caller must then not send. After true,
// finishSending() has to follow to end the sending state.
bool BookingChoiceState::beginSending() {
    if (!m_choice.beginSending())
        return false;
    Q_EMIT changed();
    return true;
}

void BookingChoiceState::finishSending() {
    m_choice.finishSending();
    Q_EMIT changed();
}

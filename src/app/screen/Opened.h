#pragma once

#include "di/AppProviders.h"
#include "ui/Ui.h"

#include <QLatin1String>
#include <QPointer>
#include <QVariant>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <type_traits>

// The state of an open component belongs to its opener, the one ownership rule of every opener:
// made with the screen that asks as its Qt parent (the component closes if the screen goes
// first), and deleted from the event loop once the opener is done with it — later, never at
// once, since the wait may end inside one of the state's own signals and the component may still
// be taking itself down.
template <typename State> class Opened {
public:
    explicit Opened(State* state) : m_state(state) {}
    ~Opened() {
        if (m_state)
            m_state->deleteLater();
    }
    Opened(const Opened&) = delete;
    Opened& operator=(const Opened&) = delete;

    State* get() const { return m_state.data(); }
    State* operator->() const { return m_state.data(); }
    // The state is still there (its owner may have gone while the component was open).
    explicit operator bool() const { return !m_state.isNull(); }

    // Shows the component on the state; answers the component's answer (invalid when dismissed).
    QCoro::Task<QVariant> dialog(QLatin1String component) const {
        return AppProviders::instance().ui()->dialog(QString(component), m_state.data());
    }
    QCoro::Task<QVariant> sheet(QLatin1String component, SheetOptions options) const {
        return AppProviders::instance().ui()->sheet(QString(component), m_state.data(), {}, options);
    }
    QCoro::Task<QVariant> page(QLatin1String component) const {
        return AppProviders::instance().ui()->page(QString(component), m_state.data());
    }

private:
    QPointer<State> m_state;
};

// A dialog's answer for a save that passed its check.
inline bool accepted(const QVariant& answer) {
    return answer.typeId() == QMetaType::Bool && answer.toBool();
}

namespace opened {
template <typename T> struct Flat { using type = std::optional<T>; };
template <typename T> struct Flat<std::optional<T>> { using type = std::optional<T>; };
// What `read` answers, as an optional (an optional answer is not wrapped twice).
template <typename State, typename Read>
using Result = typename Flat<std::decay_t<std::invoke_result_t<Read, State&>>>::type;
} // namespace opened

// The opener of a form: shows the dialog on `state` (made with the asking screen as parent) and,
// when it was saved and the state is still there, answers what `read` takes from it (the
// payload); nothing when cancelled or dismissed.
template <typename State, typename Read>
QCoro::Task<opened::Result<State, Read>> openForm(QLatin1String component, State* state, Read read) {
    const Opened<State> form(state);
    const QVariant answer = co_await form.dialog(component);
    opened::Result<State, Read> result;
    if (form && accepted(answer))
        result = std::invoke(read, *form.get());
    co_return result;
}

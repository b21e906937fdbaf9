#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <memory>
#include <optional>

// A one-shot result that a coroutine awaits and a callback (a dialog closing, a timer) fills.
// Copies share one state; the first resolve() wins. The waiter is resumed from the event loop,
// never inside the callback that resolved it, so a closing dialog is not destroyed under itself.
template <typename T> class Completion {
    struct State {
        std::optional<T> value;
        std::coroutine_handle<> waiter;
    };

public:
    void resolve(T value) const {
        if (m_state->value)
            return;
        m_state->value = std::move(value);
        if (auto h = std::exchange(m_state->waiter, {})) {
            // The lambda keeps the state alive until the waiter has read it.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [h, keep = m_state] { h.resume(); }, Qt::QueuedConnection);
        }
    }
    bool isResolved() const { return m_state->value.has_value(); }

    // A plain pointer: the Completion being awaited keeps the state alive.
    struct Awaiter {
        State* state;
        bool await_ready() const noexcept { return state->value.has_value(); }
        void await_suspend(std::coroutine_handle<> h) noexcept { state->waiter = h; }
        T await_resume() const { return std::move(*state->value); }
    };
    Awaiter operator co_await() const { return Awaiter{m_state.get()}; }

private:
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

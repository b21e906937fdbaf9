#pragma once

#include "net/Errors.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <type_traits>
#include <optional>

// What an awaited task came to: its value, or the text form of its failure (errorText), the only
// thing a screen shows of one. In place of try { co_await … } catch (...):
//
//     Outcome<Json> reply = co_await attempt(repository->dashboard());
//     if (!reply)
//         showMessage(reply.error);
template <typename T> struct Outcome {
    std::optional<T> value;
    QString error;
    explicit operator bool() const { return value.has_value(); }
};

template <> struct Outcome<void> {
    bool ok = false;
    QString error;
    explicit operator bool() const { return ok; }
};

template <typename T> QCoro::Task<Outcome<T>> attempt(QCoro::Task<T> task) {
    Outcome<T> outcome;
    try {
        outcome.value.emplace(co_await std::move(task));
    } catch (...) {
        outcome.error = errorText(std::current_exception());
    }
    co_return outcome;
}

inline QCoro::Task<Outcome<void>> attempt(QCoro::Task<> task) {
    Outcome<void> outcome;
    try {
        co_await std::move(task);
        outcome.ok = true;
    } catch (...) {
        outcome.error = errorText(std::current_exception());
    }
    co_return outcome;
}

// The same for work done on the spot (a document built at once): its value or its failure's text.
template <typename Work> Outcome<std::invoke_result_t<Work>> attemptNow(Work&& work) {
    Outcome<std::invoke_result_t<Work>> outcome;
    try {
        outcome.value.emplace(std::invoke(std::forward<Work>(work)));
    } catch (...) {
        outcome.error = errorText(std::current_exception());
    }
    return outcome;
}

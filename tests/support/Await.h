#pragma once

#include "net/Errors.h"

#include <QEventLoop>
#include <QString>
#include <QTimer>
#include <QtGlobal>
#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

// Blocks on a task in a nested event loop and rethrows its failure. QCoro::waitFor of this QCoro
// version swallows exceptions and then never returns, so tests use this instead.
//
// A task that does not end in time stops the test program: the task still refers to the
// caller's stack (and often to objects on it), so returning or throwing would let it write into
// a frame that is gone when it resumes later.
namespace testing_detail {
template <typename T>
QCoro::Task<> runInto(QCoro::Task<T> task, std::optional<T>& result, std::exception_ptr& error, bool& done,
                      QEventLoop& loop) {
    try {
        result.emplace(co_await std::move(task));
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}

inline QCoro::Task<> runVoid(QCoro::Task<> task, std::exception_ptr& error, bool& done, QEventLoop& loop) {
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}

inline void waitUntilDone(const bool& done, QEventLoop& loop, int timeoutMs) {
    if (done)
        return;
    QTimer::singleShot(timeoutMs, &loop, [&loop] { loop.quit(); });
    loop.exec();
    if (!done)
        qFatal("await: the task did not end within %d ms", timeoutMs);
}
} // namespace testing_detail

template <typename T> T await(QCoro::Task<T>&& task, int timeoutMs = 30000) {
    QEventLoop loop;
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    testing_detail::runInto<T>(std::move(task), result, error, done, loop);
    testing_detail::waitUntilDone(done, loop, timeoutMs);
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

inline void await(QCoro::Task<>&& task, int timeoutMs = 30000) {
    QEventLoop loop;
    std::exception_ptr error;
    bool done = false;
    testing_detail::runVoid(std::move(task), error, done, loop);
    testing_detail::waitUntilDone(done, loop, timeoutMs);
    if (error)
        std::rethrow_exception(error);
}

// The answer of a task, or nothing when it failed: for a tool that carries on (the gallery).
template <typename T> std::optional<T> resultOf(QCoro::Task<T>&& task) {
    try {
        return await(std::move(task));
    } catch (...) {
        return std::nullopt;
    }
}

// Runs a task to its end and answers its failure's text form (errorText), or "" when it succeeded.
template <typename T> QString failureOf(QCoro::Task<T> task) {
    try {
        await(std::move(task));
    } catch (...) {
        return errorText(std::current_exception());
    }
    return {};
}

// The answer of a task left running while the test plays the user (in a window, through a
// scripted action), read once it has ended: its value, or its failure's text.
template <typename T> struct Pending {
    std::optional<T> value;
    QString failure;
    bool done = false;
};

namespace testing_detail {
template <typename T> QCoro::Task<> collectInto(QCoro::Task<T> task, std::shared_ptr<Pending<T>> out) {
    try {
        out->value = co_await std::move(task);
    } catch (...) {
        out->failure = errorText(std::current_exception());
    }
    out->done = true;
}
} // namespace testing_detail

// Starts following a task; the answer is shared with the task, so it outlives the test's frame.
template <typename T> std::shared_ptr<Pending<T>> collect(QCoro::Task<T>&& task) {
    auto out = std::make_shared<Pending<T>>();
    testing_detail::collectInto<T>(std::move(task), out);
    return out;
}

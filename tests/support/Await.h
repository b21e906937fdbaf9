#pragma once

#include "net/Errors.h"

#include <QEventLoop>
#include <QString>
#include <QTimer>
#include <QtGlobal>
#include <qcoro/qcorotask.h>

#include <exception>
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

// Runs a task to its end and answers its failure's text form (errorText), or "" when it succeeded.
template <typename T> QString failureOf(QCoro::Task<T> task) {
    try {
        await(std::move(task));
    } catch (...) {
        return errorText(std::current_exception());
    }
    return {};
}

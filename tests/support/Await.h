#pragma once

#include <QEventLoop>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <stdexcept>

// Blocks on a task in a nested event loop and rethrows its failure. QCoro::waitFor of this QCoro
// version swallows exceptions and then never returns, so tests use this instead.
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
} // namespace testing_detail

template <typename T> T await(QCoro::Task<T>&& task, int timeoutMs = 30000) {
    QEventLoop loop;
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    testing_detail::runInto<T>(std::move(task), result, error, done, loop);
    if (!done) {
        QTimer::singleShot(timeoutMs, &loop, [&] { loop.quit(); });
        loop.exec();
    }
    if (!done)
        throw std::runtime_error("await: timed out");
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

inline void await(QCoro::Task<>&& task, int timeoutMs = 30000) {
    QEventLoop loop;
    std::exception_ptr error;
    bool done = false;
    testing_detail::runVoid(std::move(task), error, done, loop);
    if (!done) {
        QTimer::singleShot(timeoutMs, &loop, [&] { loop.quit(); });
        loop.exec();
    }
    if (!done)
        throw std::runtime_error("await: timed out");
    if (error)
        std::rethrow_exception(error);
}

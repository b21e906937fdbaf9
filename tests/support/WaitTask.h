#pragma once

#include <QTest>
#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

// Runs a task to its end on a nested event loop and answers its result or raises its failure
// (QCoro::waitFor neither rethrows nor returns when the task throws).
namespace testsupport {

namespace detail {
template <typename T> struct TaskOutcome {
    bool done = false;
    std::exception_ptr error;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
};

template <typename T> QCoro::Task<> capture(QCoro::Task<T> task, std::shared_ptr<TaskOutcome<T>> out) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            out->value = true;
        } else {
            out->value.emplace(co_await task);
        }
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
}
} // namespace detail

template <typename T> T wait(QCoro::Task<T> task, int timeoutMs = 30000) {
    auto out = std::make_shared<detail::TaskOutcome<T>>();
    detail::capture(std::move(task), out);
    if (!out->done && !QTest::qWaitFor([&] { return out->done; }, timeoutMs))
        throw std::runtime_error("task did not finish in time");
    if (out->error)
        std::rethrow_exception(out->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*out->value);
}

} // namespace testsupport

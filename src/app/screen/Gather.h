#pragma once

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

// Several requests issued at once: each is wrapped so that its failure is caught, and the first
// failure to arrive (in time, not in the order of awaiting) is kept, to fail the whole with.
struct FirstFailure {
    std::exception_ptr failure;
};

template <typename T>
QCoro::Task<std::optional<T>> catchingFailure(QCoro::Task<T> task, std::shared_ptr<FirstFailure> first) {
    std::optional<T> result;
    try {
        T value = co_await std::move(task);
        result = std::move(value);
    } catch (...) {
        if (!first->failure)
            first->failure = std::current_exception();
    }
    co_return result;
}

#pragma once

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

// From this many records a list is copied, prepared and freed on a worker: below it the hop to
// another thread costs more than the work.
inline constexpr std::size_t kOffThreadItems = 500;

// Runs fn on Qt's worker pool and resumes the caller on its own thread with fn's result moved,
// not copied (QFuture::result() copies, which for a big list is the very work being moved off
// the UI thread). fn must not throw.
template <typename Fn> QCoro::Task<std::invoke_result_t<Fn&>> offThread(Fn fn) {
    using T = std::invoke_result_t<Fn&>;
    auto box = std::make_shared<std::optional<T>>();
    QFuture<void> done = QtConcurrent::run([box, fn = std::move(fn)]() mutable { box->emplace(fn()); });
    co_await done;
    co_return std::move(**box);
}

// Lets go of big data on a worker: destroying ten thousand records costs the UI thread a frame.
template <typename T> void releaseOffThread(T data) {
    auto box = std::make_shared<T>(std::move(data));
    QThreadPool::globalInstance()->start([box = std::move(box)]() mutable { box.reset(); });
}

// held = next, the old value let go on a worker when it is a long list.
template <typename List> void replaceReleasingOld(List& held, List next) {
    std::swap(held, next);
    if (next.size() >= kOffThreadItems)
        releaseOffThread(std::move(next));
}

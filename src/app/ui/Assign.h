#pragma once

#include <utility>

// The body of a plain setter: stores the value and answers whether it changed, so that the
// caller signals only a real change.
//
//     void LoginScreenState::setEmail(const QString& value) {
//         if (assign(m_email, value))
//             Q_EMIT changed();
//     }
template <typename T, typename U> bool assign(T& field, U&& value) {
    if (field == value)
        return false;
    field = std::forward<U>(value);
    return true;
}

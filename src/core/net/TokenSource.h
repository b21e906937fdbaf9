#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

// What ApiClient needs of the session: a valid ID token (refreshed first when expired, or always
// with force), or nothing when there is no usable session.
class TokenSource {
public:
    virtual ~TokenSource() = default;
    virtual QCoro::Task<std::optional<QString>> getValidIdToken(bool force = false) = 0;
};

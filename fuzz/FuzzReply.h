#pragma once

#include "FuzzInput.h"

#include "net/Http.h"

namespace fuzzinput {

// An HTTP reply from a framed input: the head's leading number is the status, the rest of the
// head (when any) the Content-Type, the rest the body.
inline HttpReply reply(const Framed& in) {
    HttpReply r;
    r.status = leadingNumber(in.head);
    const QByteArray contentType = afterFirstBlank(in.head);
    if (!contentType.isEmpty())
        r.headers.push_back({QByteArray("Content-Type"), contentType});
    r.body = in.rest;
    return r;
}

} // namespace fuzzinput

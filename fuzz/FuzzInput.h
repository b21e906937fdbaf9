#pragma once

// Shared by the harnesses: inputs are written as a first line that says what to do (a status
// and a header, a mode, a route) and the bytes after it, so a seed can be written by hand.

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzinput {

struct Framed {
    QByteArray head; // the first line, without its "\n"
    QByteArray rest; // everything after it (all of the input when there is no "\n")
};

inline Framed split(const std::uint8_t* data, std::size_t size) {
    const QByteArray all(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype newline = all.indexOf('\n');
    if (newline < 0)
        return {QByteArray(), all};
    return {all.left(newline), all.mid(newline + 1)};
}

// The leading decimal digits of a text (at most six), 0 without any.
inline int leadingNumber(const QByteArray& text) {
    int value = 0;
    for (qsizetype i = 0; i < text.size() && i < 6 && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

// What follows the first blank of a text, "" without one.
inline QByteArray afterFirstBlank(const QByteArray& text) {
    const qsizetype blank = text.indexOf(' ');
    return blank < 0 ? QByteArray() : text.mid(blank + 1);
}

} // namespace fuzzinput

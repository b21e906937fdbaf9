#pragma once

#include <QString>

#include <exception>
#include <string>

// Failures travel as exceptions through co_await; screens show only errorText().

// Base of every failure this program raises itself; text() is what a screen shows.
class SanviraError : public std::exception {
public:
    explicit SanviraError(QString message) : m_message(std::move(message)), m_what(m_message.toStdString()) {}
    const QString& message() const noexcept { return m_message; }
    virtual QString text() const { return m_message; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    QString m_message;
    std::string m_what;
};

// A failed signed-in backend call. Its text form is exactly its message.
class ApiException : public SanviraError {
public:
    using SanviraError::SanviraError;
};

// A failure the client raises itself with a plain message: shown as "Exception: " + message.
class ClientException : public SanviraError {
public:
    using SanviraError::SanviraError;
    QString text() const override { return QStringLiteral("Exception: ") + message(); }
};

// The HTTP client's own failure (no connection, TLS refused, …): its text as the client wrote it.
class NetworkException : public SanviraError {
public:
    using SanviraError::SanviraError;
};

// A reply body that is not JSON: the decoder's failure.
class FormatException : public SanviraError {
public:
    using SanviraError::SanviraError;
    QString text() const override { return QStringLiteral("FormatException: ") + message(); }
};

// The text form of any failure.
QString errorText(const std::exception& e);
QString errorText(std::exception_ptr e);

/*
 * Plays the identity service for session tests without any network. Each task notes its call
 * first, then waits for the configured delay, and only then answers or raises, so a test can
 * inspect calls whose answers are still pending. Sign-in and refresh answer from their own
 * scripts, while the four account operations succeed or raise one shared error. Set the answers
 * and the delay before the calls that should use them.
 */
#pragma once

#include "auth/identity/IdentityProvider.h"

#include <QList>
#include <QStringList>
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <exception>
#include <functional>

// An identity provider whose answers the test scripts, for the ordering and concurrency cases
// of the session (the main flow runs against the real emulator). It records every call.
class ScriptedIdentityProvider : public IdentityProvider {
public:
    // With neither member set, the task ends normally without a session, which is different from
    // raising.
    struct Answer {
        std::optional<IdentitySession> session;
        std::exception_ptr error; // raised instead when set
    };
    struct Call {
        QString operation;
        QStringList args;
    };

    Answer signInAnswer;
    // Each refresh takes the next answer; the last one repeats.
    QList<Answer> refreshAnswers;
    std::exception_ptr plainError; // raised by signUp, confirmRegistration, forgotPassword, confirmPassword
    // Refresh and sign-in wait this long on the event loop first (negative: answer at once).
    int delayMs = -1;
    QList<Call> calls;

    // Matches the exact method name, such as "refreshSession"; each match adds 1.
    int count(const QString& operation) const {
        int n = 0;
        for (const Call& c : calls)
            n += c.operation == operation;
        return n;
    }

    static Answer session(QString id, QString access, QString refresh = {}) {
        return Answer{IdentitySession{std::move(id), std::move(access), std::move(refresh)}, nullptr};
    }
    // The exception keeps the static type E, so pass the concrete error type for handlers that
    // catch by type.
    template <typename E> static Answer failure(E error) {
        return Answer{std::nullopt, std::make_exception_ptr(std::move(error))};
    }

    QCoro::Task<std::optional<IdentitySession>> authenticate(QString username, QString password) override {
        calls.append({QStringLiteral("authenticate"), {username, password}});
        co_await pause();
        // Read after the pause, so a test can still change the answer while a sign-in waits.
        if (signInAnswer.error)
            std::rethrow_exception(signInAnswer.error);
        co_return signInAnswer.session;
    }
    QCoro::Task<std::optional<IdentitySession>> refreshSession(QString username,
                                                               QString refreshToken) override {
        calls.append({QStringLiteral("refreshSession"), {username, refreshToken}});
        // Chosen before the pause, so overlapping refreshes get their answers in call order. With
        // A and B scripted, the first call takes A, and the second and later ones get B. An empty
        // list answers no session.
        const Answer answer = refreshAnswers.isEmpty()     ? Answer{}
                              : refreshAnswers.size() == 1 ? refreshAnswers.first()
                                                           : refreshAnswers.takeFirst();
        co_await pause();
        if (answer.error)
            std::rethrow_exception(answer.error);
        co_return answer.session;
    }
    QCoro::Task<> signUp(QString username, QString password) override {
        calls.append({QStringLiteral("signUp"), {username, password}});
        co_await plain();
    }
    QCoro::Task<> confirmRegistration(QString username, QString code) override {
        calls.append({QStringLiteral("confirmRegistration"), {username, code}});
        co_await plain();
    }
    QCoro::Task<> forgotPassword(QString username) override {
        calls.append({QStringLiteral("forgotPassword"), {username}});
        co_await plain();
    }
    QCoro::Task<> confirmPassword(QString username, QString code, QString newPassword) override {
        calls.append({QStringLiteral("confirmPassword"), {username, code, newPassword}});
        co_await plain();
    }
    void signOut(QString username) override { calls.append({QStringLiteral("signOut"), {username}}); }

private:
    // A delay of 0 still passes through the event loop; only a negative one continues at once.
    QCoro::Task<> pause() {
        if (delayMs >= 0)
            co_await QCoro::sleepFor(std::chrono::milliseconds(delayMs));
    }
    // The shared ending of the four account operations: they wait the delay too, and the error is
    // read afterwards.
    QCoro::Task<> plain() {
        co_await pause();
        if (plainError)
            std::rethrow_exception(plainError);
    }
};

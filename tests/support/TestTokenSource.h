#pragma once

#include "net/TokenSource.h"

#include <QStringList>

// A token source whose answers the test scripts: each call takes the next token (the last one
// repeats); an empty list answers no session. It records every force flag it was asked with.
class ScriptedTokenSource : public TokenSource {
public:
    QStringList tokens{QStringLiteral("token-1")};
    QList<bool> calls;

    QCoro::Task<std::optional<QString>> getValidIdToken(bool force) override {
        calls.append(force);
        if (tokens.isEmpty())
            co_return std::nullopt;
        co_return tokens.size() == 1 ? tokens.first() : tokens.takeFirst();
    }
};

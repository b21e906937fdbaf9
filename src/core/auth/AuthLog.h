#pragma once

#include <QLoggingCategory>

// "sanvira.auth": sign-in, refresh and store events. Never a token, password, code or SRP value.
Q_DECLARE_LOGGING_CATEGORY(lcAuth)

#pragma once

#include <stdexcept>
#include <string>

namespace sanvira::server::rest {

// A refusal meant for the caller: its status and its Spanish message travel as {"error": …}.
class ApiError : public std::runtime_error {
public:
    ApiError(int status, const std::string& message) : std::runtime_error(message), m_status(status) {}
    int status() const { return m_status; }

private:
    int m_status;
};

// What a request hears while the database cannot be reached (503).
inline constexpr const char* kUnavailable = "El servicio no está disponible en este momento. Intente de nuevo en unos segundos.";

[[noreturn]] inline void fail(int status, const std::string& message) { throw ApiError(status, message); }
[[noreturn]] inline void badRequest(const std::string& message) { throw ApiError(400, message); }
[[noreturn]] inline void notFound(const std::string& message) { throw ApiError(404, message); }

} // namespace sanvira::server::rest

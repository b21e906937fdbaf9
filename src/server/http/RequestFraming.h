#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

// How the front reads a request off the wire before the router sees it: the head is parsed
// strictly (one reading only, or a refusal), the body is framed by Content-Length or decoded from
// chunks, and the Host must name this server.
namespace sanvira::server::http {

// A request the front answers itself: status and Spanish message.
struct Refusal {
    int status = 400;
    std::string message;
};

struct RequestHead {
    std::string method;
    std::string target;
    std::string version; // "HTTP/1.1" or "HTTP/1.0"
    std::vector<std::pair<std::string, std::string>> fields; // names as sent, values trimmed
    std::optional<std::uint64_t> contentLength;
    bool chunked = false;
    bool expectContinue = false;
    std::optional<std::string> host;
};

// Parses a head (request line, header lines, blank line; CRLF only). Ambiguous framing
// (Content-Length twice, signed or listed, or together with Transfer-Encoding), a bare CR or LF,
// a NUL, folded lines, compressed bodies and unknown transfer codings are refused.
std::variant<RequestHead, Refusal> parseHead(std::string_view bytes);

// The head as the router receives it: framing and 100-continue handled here, so only
// Content-Length of the body as read remains; fields the router sets itself are dropped.
std::string rewriteHead(const RequestHead& head, std::size_t bodyLength);

// Reads a chunked body as it arrives, refusing it the moment it grows past the limit.
class ChunkedBody {
public:
    enum class Status { needMore, done, malformed, tooLarge };
    explicit ChunkedBody(std::size_t maxBody) : m_maxBody(maxBody) {}

    // Consumes what it can of `in` (the count goes to `used`), appending the data to `body`.
    Status feed(std::string_view in, std::string& body, std::size_t& used);

private:
    enum class State { size, data, dataEnd, trailer, done };
    State m_state = State::size;
    std::size_t m_maxBody;
    std::uint64_t m_left = 0;
    std::string m_line;
    std::size_t m_trailerBytes = 0;
};

// Which Host values name this server: the address it listens on, its public URL's host, the
// address a connection arrived at, and on loopback the usual names of the local machine. A port,
// when given, must be one of the server's. Guards the loopback services against DNS rebinding.
class HostPolicy {
public:
    HostPolicy() = default;
    HostPolicy(const std::string& listenHost, int listenPort, const std::string& publicUrl, bool loopback);
    bool allows(std::string_view host, std::string_view localAddress) const;

private:
    std::vector<std::string> m_names;
    std::vector<int> m_ports;
};

// A complete reply written by the front itself: JSON {"error": message}, connection closed.
std::string refusalResponse(const Refusal& refusal);

} // namespace sanvira::server::http

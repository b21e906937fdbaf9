/*
 * Turns raw request bytes into a checked head, decodes chunked bodies, decides whether a Host
 * value names this server, and words the refusal reply. parseHead yields either a RequestHead or a
 * Refusal; rewriteHead turns an accepted head back into text once the body length is known, and
 * refusalResponse turns a refusal into a complete reply. ChunkedBody keeps its place between
 * calls, so a body may arrive cut at any byte. HostPolicy gathers its names and ports on
 * construction, and allows only reads them. Names are compared without regard to case throughout.
 */
#include "http/RequestFraming.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

namespace sanvira::server::http {

namespace {

// Longest size or trailer line, not counting its CRLF; it bounds what m_line can hold while a line
// is still incomplete.
constexpr std::size_t kMaxChunkLine = 1024;
constexpr std::size_t kMaxTrailerBytes = 8 * 1024;

std::string lower(std::string_view s) {
    std::string out(s);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char above 0x7F can be.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool sameName(std::string_view a, std::string_view b) {
    // Sizes are compared first: std::equal takes no end for the second range and would read past a
    // shorter b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

bool isTokenChar(unsigned char c) {
    return std::isalnum(c) || std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool isToken(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return isTokenChar(c); });
}

bool allDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
}

Refusal refuse(int status, std::string message) { return Refusal{status, std::move(message)}; }

// Covers more statuses than parseHead itself returns; one that isn't listed still gives a
// well-formed status line, with "Error" as its phrase.
const char* reason(int status) {
    switch (status) {
    case 400: return "Bad Request";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 415: return "Unsupported Media Type";
    case 417: return "Expectation Failed";
    case 421: return "Misdirected Request";
    case 431: return "Request Header Fields Too Large";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Error";
    }
}

} // namespace

// Works in passes: forbidden bytes, splitting into lines, the request line, each header, then the
// rules that need several headers at once. The first fault found decides the refusal.
std::variant<RequestHead, Refusal> parseHead(std::string_view bytes) {
    if (bytes.find('\0') != std::string_view::npos)
        return refuse(400, "La solicitud contiene un byte nulo");
    // CRLF only: a lone CR or LF is read differently by different parsers.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // A CR as the very last byte is refused too, since no LF follows it.
        if (bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n'))
            return refuse(400, "Fin de línea no válido en la solicitud");
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r'))
            return refuse(400, "Fin de línea no válido en la solicitud");
    }
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < bytes.size();) {
        const std::size_t end = bytes.find("\r\n", start);
        if (end == std::string_view::npos)
            break;
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    // The smallest head that passes is a request line and the blank line, so lines.front() and
    // lines.back() are distinct entries from here on.
    if (lines.size() < 2 || !lines.back().empty())
        return refuse(400, "Solicitud incompleta");

    RequestHead head;
    const std::string_view requestLine = lines.front();
    const auto sp1 = requestLine.find(' ');
    // With no first space, sp2 takes npos as well, so the one test below covers too few spaces;
    // its second half refuses a third space.
    const auto sp2 = sp1 == std::string_view::npos ? sp1 : requestLine.find(' ', sp1 + 1);
    if (sp2 == std::string_view::npos || requestLine.find(' ', sp2 + 1) != std::string_view::npos)
        return refuse(400, "Línea de solicitud no válida");
    head.method = std::string(requestLine.substr(0, sp1));
    head.target = std::string(requestLine.substr(sp1 + 1, sp2 - sp1 - 1));
    head.version = std::string(requestLine.substr(sp2 + 1));
    // Bytes from 0x80 up pass; only controls, space and DEL are refused.
    const bool targetPrintable = std::all_of(head.target.begin(), head.target.end(),
                                             [](unsigned char c) { return c > 0x20 && c != 0x7F; });
    if (!isToken(head.method) || head.target.empty() || !targetPrintable)
        return refuse(400, "Línea de solicitud no válida");
    // "HTTP/2.0" gets 505, while a last word that does not start with "HTTP/" gets 400.
    if (head.version != "HTTP/1.1" && head.version != "HTTP/1.0")
        return head.version.rfind("HTTP/", 0) == 0 ? refuse(505, "Versión de HTTP no admitida")
                                                   : refuse(400, "Línea de solicitud no válida");

    int lengths = 0, codings = 0, hosts = 0;
    // Starts after the request line and stops before the closing blank line.
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (line.front() == ' ' || line.front() == '\t')
            return refuse(400, "Encabezado partido en varias líneas");
        const auto colon = line.find(':');
        // A space before the colon, as in "Content-Length : 5", leaves a name that is not a token,
        // so it is refused rather than trimmed.
        if (colon == std::string_view::npos || !isToken(line.substr(0, colon)))
            return refuse(400, "Encabezado no válido");
        const std::string_view name = line.substr(0, colon);
        const std::string_view value = trimmed(line.substr(colon + 1));
        if (std::any_of(value.begin(), value.end(), [](unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7F; }))
            return refuse(400, "Encabezado no válido");
        if (sameName(name, "Content-Length")) {
            // One plain number: "+17", "17 17", "17, 17" or a second header all read differently elsewhere.
            if (++lengths > 1 || !allDigits(value) || value.size() > 18)
                return refuse(400, "Content-Length no válido");
            // At most 18 digits, so the value stays below 10^18 and std::stoull cannot overflow.
            head.contentLength = std::stoull(std::string(value));
        } else if (sameName(name, "Transfer-Encoding")) {
            if (++codings > 1)
                return refuse(400, "Transfer-Encoding no válido");
            // The whole value must be "chunked"; a list such as "gzip, chunked" gets 501.
            if (lower(value) != "chunked")
                return refuse(501, "Transfer-Encoding no admitido");
            head.chunked = true;
        } else if (sameName(name, "Host")) {
            if (++hosts > 1)
                return refuse(400, "Host repetido");
            head.host = std::string(value);
        } else if (sameName(name, "Content-Encoding")) {
            // A compressed body could unpack far past the size limit.
            const std::string coding = lower(value);
            if (!coding.empty() && coding != "identity")
                return refuse(415, "El servidor no acepta contenido comprimido");
        } else if (sameName(name, "Expect")) {
            if (lower(value) != "100-continue")
                return refuse(417, "Expect no admitido");
            head.expectContinue = true;
        }
        // Framing fields are kept here as well; rewriteHead is what leaves them out.
        head.fields.emplace_back(std::string(name), std::string(value));
    }
    // Checked after the loop because the headers may come in any order. Chunked coding on HTTP/1.0
    // is refused here too, with the same message.
    if (head.chunked && (head.contentLength || head.version == "HTTP/1.0"))
        return refuse(400, "Content-Length y Transfer-Encoding no pueden ir juntos");
    if (head.version == "HTTP/1.1" && !head.host)
        return refuse(400, "Falta el encabezado Host");
    return head;
}

// bodyLength must be the size of the decoded body, since a chunked request leaves here with an
// ordinary Content-Length.
std::string rewriteHead(const RequestHead& head, std::size_t bodyLength) {
    std::string out = head.method + ' ' + head.target + ' ' + head.version + "\r\n";
    for (const auto& [name, value] : head.fields) {
        bool dropped = false;
        for (const char* framing : {"Content-Length", "Transfer-Encoding", "Expect", "REMOTE_ADDR", "REMOTE_PORT",
                                    "LOCAL_ADDR", "LOCAL_PORT"})
            dropped = dropped || sameName(name, framing);
        if (!dropped)
            out += name + ": " + value + "\r\n";
    }
    // A request that announced no body gets no Content-Length, not even a zero one.
    if (head.contentLength || head.chunked)
        out += "Content-Length: " + std::to_string(bodyLength) + "\r\n";
    out += "\r\n";
    return out;
}

// A state machine: size, data, dataEnd, back to size, and after a zero size, trailer until an
// empty line gives done. For "3\r\nabc\r\n0\r\n\r\n" it appends "abc" and sets used to 13. Bytes
// after the end are left unconsumed, and used tells the caller where they start. No state follows
// done, so each body needs a fresh object.
ChunkedBody::Status ChunkedBody::feed(std::string_view in, std::string& body, std::size_t& used) {
    used = 0;
    while (used < in.size() && m_state != State::done) {
        if (m_state == State::data) {
            // The minimum is taken in 64 bits, before the cast, so a large m_left is not cut short
            // where size_t is narrower.
            const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(m_left, in.size() - used));
            body.append(in.substr(used, take));
            used += take;
            m_left -= take;
            if (m_left == 0)
                m_state = State::dataEnd;
            continue;
        }
        if (m_state == State::dataEnd) {
            m_line.push_back(in[used++]);
            // The CR and LF after the data may come in separate calls, so m_line holds the CR
            // meanwhile. A first byte other than CR is refused at once, without waiting for the
            // second.
            if (m_line.size() == 2) {
                if (m_line != "\r\n")
                    return Status::malformed;
                m_line.clear();
                m_state = State::size;
            } else if (m_line[0] != '\r') {
                return Status::malformed;
            }
            continue;
        }
        // A size line or a trailer line, up to its CRLF.
        const std::size_t newline = in.find('\n', used);
        const std::size_t take = (newline == std::string_view::npos ? in.size() : newline + 1) - used;
        // Counts what earlier calls left in m_line, so a line sent in small pieces meets the same
        // limit as one sent whole. The 2 is for the CRLF.
        if (m_line.size() + take > kMaxChunkLine + 2)
            return Status::malformed;
        m_line.append(in.substr(used, take));
        used += take;
        if (newline == std::string_view::npos)
            return Status::needMore;
        if (m_line.size() < 2 || m_line[m_line.size() - 2] != '\r')
            return Status::malformed;
        const std::string_view line = std::string_view(m_line).substr(0, m_line.size() - 2);
        if (m_state == State::trailer) {
            // Trailer lines are counted and checked but their content is discarded. The total runs
            // across lines, so many short ones also reach the limit.
            m_trailerBytes += line.size();
            if (line.find('\r') != std::string_view::npos || m_trailerBytes > kMaxTrailerBytes)
                return Status::malformed;
            if (line.empty())
                m_state = State::done;
            m_line.clear();
            continue;
        }
        // Hex digits, then nothing or an extension after ";".
        std::size_t digits = 0;
        std::uint64_t size = 0;
        while (digits < line.size() && std::isxdigit(static_cast<unsigned char>(line[digits]))) {
            // Sixteen hex digits fill 64 bits; a seventeenth would overflow size, so it is refused
            // before the multiplication. Leading zeros count as digits.
            if (digits == 16)
                return Status::malformed;
            const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(line[digits])));
            // For "1A", size becomes 1, then 1 * 16 + 10 = 26. Letters are already lower case, so
            // one branch handles them.
            size = size * 16 + static_cast<std::uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
            ++digits;
        }
        const std::string_view rest = trimmed(line.substr(digits));
        if (digits == 0 || (!rest.empty() && rest.front() != ';') || rest.find('\r') != std::string_view::npos)
            return Status::malformed;
        // Cleared before entering data, because dataEnd collects its CRLF in the same string and
        // expects it empty.
        m_line.clear();
        // Size is compared with the limit alone before being added to body.size(), so a huge value
        // cannot wrap the sum. With a limit of 100 and 90 bytes already read, a chunk of 10 passes
        // and one of 11 is tooLarge.
        if (size == 0) {
            m_state = State::trailer;
        } else if (size > m_maxBody || body.size() + size > m_maxBody) {
            return Status::tooLarge; // refused on the size line, before its data is read
        } else {
            m_left = size;
            m_state = State::data;
        }
    }
    return m_state == State::done ? Status::done : Status::needMore;
}

namespace {

// "Name[:port]" or "[v6][:port]" into a lower-case name without brackets and the port text.
bool splitHost(std::string_view host, std::string& name, std::string_view& port) {
    // "[::1]:8080" gives "::1" and "8080". The brackets must go, because the names compared
    // against are stored without them.
    if (!host.empty() && host.front() == '[') {
        const auto close = host.find(']');
        if (close == std::string_view::npos)
            return false;
        name = lower(host.substr(1, close - 1));
        const std::string_view rest = host.substr(close + 1);
        if (!rest.empty() && rest.front() != ':')
            return false;
        port = rest.empty() ? rest : rest.substr(1);
    } else {
        const auto colon = host.rfind(':');
        if (colon != std::string_view::npos && host.find(':') != colon)
            return false; // a bare IPv6 address is not a Host value
        // With no colon, substr(0, npos) takes the whole host. "name:" leaves an empty port, which
        // allows treats like a missing one.
        name = lower(host.substr(0, colon));
        port = colon == std::string_view::npos ? std::string_view() : host.substr(colon + 1);
    }
    // One trailing dot, the absolute form of a DNS name, is dropped so that "example.org." matches
    // "example.org".
    if (!name.empty() && name.back() == '.')
        name.pop_back();
    return !name.empty();
}

} // namespace

HostPolicy::HostPolicy(const std::string& listenHost, int listenPort, const std::string& publicUrl, bool loopback) {
    std::string name;
    std::string_view ignored;
    // The wildcard addresses mean every interface and name no particular host, so they are not
    // added as names.
    if (splitHost(listenHost, name, ignored) && name != "0.0.0.0" && name != "::")
        m_names.push_back(name);
    m_ports.push_back(listenPort);
    // scheme://host[:port][/…]
    const auto scheme = publicUrl.find("://");
    // Without "://" the public URL adds neither a name nor a port.
    if (scheme != std::string::npos) {
        std::string_view authority = std::string_view(publicUrl).substr(scheme + 3);
        authority = authority.substr(0, authority.find_first_of("/?#"));
        authority = authority.substr(authority.find('@') == std::string_view::npos ? 0 : authority.find('@') + 1);
        std::string_view port;
        if (splitHost(authority, name, port) && name != "0.0.0.0" && name != "::") {
            m_names.push_back(name);
            if (allDigits(port) && port.size() <= 5)
                m_ports.push_back(std::stoi(std::string(port)));
            else
                m_ports.push_back(lower(publicUrl.substr(0, scheme)) == "https" ? 443 : 80);
        }
    }
    if (loopback)
        for (const char* local : {"localhost", "127.0.0.1", "::1"})
            m_names.emplace_back(local);
}

// Both parts must match on their own: any listed name goes with any listed port, and a Host
// without a port is judged by its name alone.
bool HostPolicy::allows(std::string_view host, std::string_view localAddress) const {
    std::string name;
    std::string_view port;
    if (!splitHost(host, name, port))
        return false;
    if (!port.empty()) {
        // The digit and length tests come first so that std::stoi only sees numbers up to 99999
        // and cannot throw.
        if (!allDigits(port) || port.size() > 5 ||
            std::find(m_ports.begin(), m_ports.end(), std::stoi(std::string(port))) == m_ports.end())
            return false;
    }
    // name is already lower case, so localAddress is lowered too. This is a comparison of text, so
    // an IPv6 address matches only when spelled the same way.
    return name == lower(localAddress) || std::find(m_names.begin(), m_names.end(), name) != m_names.end();
}

std::string refusalResponse(const Refusal& refusal) {
    // With the replace handler, invalid UTF-8 in the message becomes a replacement character
    // instead of making dump throw. Accented letters stay as UTF-8, and the Content-Length below
    // counts bytes, not letters.
    const std::string body =
        nlohmann::json{{"error", refusal.message}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return "HTTP/1.1 " + std::to_string(refusal.status) + " " + reason(refusal.status) +
           "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

} // namespace sanvira::server::http

/*
 * Accepts TCP connections, reads HTTP requests from them, hands the requests to a pool of worker
 * threads and sends back the answers. The thread in run() owns the connections and waits for them
 * with poll(); workers see only a request and a connection id. Requests go out through m_jobs and
 * answers come back through m_done, both under m_mutex, and a write to m_wakeFd wakes the poll. A
 * connection has one request at a time in a worker. open() must succeed before run(), which goes
 * on until stop() or a failed poll.
 */
#include "http/Listener.h"

#include <QLoggingCategory>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>

Q_LOGGING_CATEGORY(lcListener, "sanvira.server.http")

namespace sanvira::server::http {

using Clock = std::chrono::steady_clock;

namespace {

// A connection is read at most four times an event, so it takes up to 256 KiB before the others
// have their turn.
constexpr std::size_t kReadChunk = 64 * 1024;
// After an answer that closes the connection, what the client still sends is read and dropped
// for a moment, so the kernel does not reset the connection before the answer is read.
constexpr std::chrono::milliseconds kLinger{2000};
constexpr std::size_t kMaxLingerBytes = 64 * 1024 * 1024;

std::string addressText(const sockaddr_storage& addr, int& port) {
    char text[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(&addr);
        inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
        port = ntohs(in->sin_port);
    } else if (addr.ss_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&addr);
        port = ntohs(in6->sin6_port);
        if (IN6_IS_ADDR_V4MAPPED(&in6->sin6_addr)) // one spelling per client, for the per-address count
            inet_ntop(AF_INET, reinterpret_cast<const unsigned char*>(&in6->sin6_addr) + 12, text, sizeof text);
        else
            inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
    }
    return text;
}

// True for the whole 127 block of IPv4, also when it comes mapped into IPv6, and for the IPv6
// loopback address.
bool isLoopback(const sockaddr_storage& addr) {
    if (addr.ss_family == AF_INET)
        return (ntohl(reinterpret_cast<const sockaddr_in*>(&addr)->sin_addr.s_addr) >> 24) == 127;
    if (addr.ss_family == AF_INET6) {
        const in6_addr& a = reinterpret_cast<const sockaddr_in6*>(&addr)->sin6_addr;
        return IN6_IS_ADDR_LOOPBACK(&a) || (IN6_IS_ADDR_V4MAPPED(&a) && a.s6_addr[12] == 127);
    }
    return false;
}

} // namespace

// A served request goes through idle, head, body, busy and writing, then back to idle, or to
// lingering when the connection ends. A refusal goes from head or body to closing and then
// lingering.
enum class Phase {
    idle,     // between requests
    head,     // reading the request line and headers
    body,     // reading the body
    busy,     // a worker has the request
    writing,  // sending the answer
    closing,  // sending a refusal, then lingering
    lingering // answered and shut for writing; reading what is left until the client closes
};

// State of one client, touched only by the thread in run(), so it needs no lock.
struct Listener::Connection {
    // Counts up and is not reused, unlike fd, which the kernel gives out again after a close; a
    // late answer therefore cannot reach another client.
    std::uint64_t id = 0;
    int fd = -1;
    std::string remote;
    int remotePort = 0;
    std::string local;
    int localPort = 0;
    Phase phase = Phase::idle;
    Clock::time_point deadline;
    // Received and not yet used; it may already hold the start of the next request.
    std::string in;
    std::size_t scanned = 0;
    std::string out;
    std::size_t sent = 0;
    RequestHead head;
    std::string body;
    std::optional<ChunkedBody> chunks;
    int served = 0;
    bool closeAfter = false;
    bool peerGone = false; // the client shut its side after its last request
    std::size_t lingered = 0;
};

Listener::Listener(ConnectionLimits limits, Answer answer) : m_limits(limits), m_answer(std::move(answer)) {
    m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

// stop() only signals and does not wait, so run() must have returned before the object is
// destroyed. run() closes the listening socket itself and leaves -1, so it is not closed twice.
Listener::~Listener() {
    stop();
    if (m_listenFd >= 0)
        ::close(m_listenFd);
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

// Listens on the first resolved address that accepts both bind and listen. An empty host means all
// interfaces. When no address works, error tells why the last failing call failed.
bool Listener::open(const std::string& host, int port, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (const int rc = ::getaddrinfo(host.empty() ? nullptr : host.c_str(), service.c_str(), &hints, &found); rc != 0) {
        error = "cannot resolve " + host + ": " + gai_strerror(rc);
        return false;
    }
    int lastError = 0;
    for (addrinfo* ai = found; ai && m_listenFd < 0; ai = ai->ai_next) {
        const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
        if (fd < 0) {
            lastError = errno;
            continue;
        }
        // SO_REUSEADDR only lets a restarted server bind past connections still in TIME_WAIT;
        // SO_REUSEPORT is never set, so a second server cannot listen on the same port.
        const int yes = 1, no = 0;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        // Lets an IPv6 socket take IPv4 clients too; addressText() then writes them as plain IPv4.
        if (ai->ai_family == AF_INET6)
            ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &no, sizeof no);
        // The kernel caps the backlog at net.core.somaxconn: the system's maximum.
        if (::bind(fd, ai->ai_addr, ai->ai_addrlen) == 0 && ::listen(fd, INT_MAX) == 0) {
            m_listenFd = fd;
        } else {
            lastError = errno;
            ::close(fd);
        }
    }
    ::freeaddrinfo(found);
    if (m_listenFd < 0) {
        error = lastError == EADDRINUSE ? "port " + service + " is already in use (is another sanvira-server running?)"
                                        : std::string(std::strerror(lastError));
        return false;
    }
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&bound), &length);
    // Read back from the socket, because port 0 lets the kernel choose one.
    addressText(bound, m_port);
    m_loopback = isLoopback(bound);
    return true;
}

void Listener::stop() {
    // Set before the wake-up, so the loop finds it when poll() returns.
    m_stop = true;
    if (m_wakeFd >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto n = ::write(m_wakeFd, &one, sizeof one);
    }
}

void Listener::run() {
    for (int i = 0; i < std::max(1, m_limits.workers); ++i)
        m_workers.emplace_back([this] { work(); });
    m_running = true;
    m_started = true;
    std::vector<pollfd> fds;
    std::vector<std::uint64_t> ids;
    while (!m_stop) {
        m_now = Clock::now();
        fds.clear();
        ids.clear();
        // Slot 0 is the wake-up, slot 1 the listening socket, and connections start at slot 2 in
        // the order of ids.
        fds.push_back(pollfd{m_wakeFd, POLLIN, 0});
        const bool accepting = static_cast<int>(m_connections.size()) < m_limits.maxConnections &&
                               m_now >= m_acceptPausedUntil;
        // poll() skips a negative descriptor, so the slots keep their places when nothing is
        // accepted; waiting clients stay in the kernel's backlog.
        fds.push_back(pollfd{accepting ? m_listenFd : -1, POLLIN, 0});
        auto next = m_now + std::chrono::seconds(1);
        if (!accepting)
            next = std::min(next, std::max(m_now, m_acceptPausedUntil));
        for (const auto& [id, c] : m_connections) {
            short events = 0;
            switch (c->phase) {
            case Phase::idle:
            case Phase::head:
            case Phase::body:
            case Phase::lingering: events = POLLIN; break;
            case Phase::writing:
            case Phase::closing: events = POLLOUT; break;
            case Phase::busy: break;
            }
            if (c->sent < c->out.size())
                events |= POLLOUT; // "100 Continue" while the body is read
            if (c->phase != Phase::busy)
                next = std::min(next, c->deadline);
            // A connection whose request a worker holds is not watched: nothing is read meanwhile.
            fds.push_back(pollfd{c->phase == Phase::busy ? -1 : c->fd, events, 0});
            ids.push_back(id);
        }
        // Rounded up: with 2.4 ms left the cast gives 2, and waking then would find nothing due
        // yet.
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - m_now).count() + 1;
        const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(std::clamp<long long>(wait, 0, 1000)));
        if (ready < 0 && errno != EINTR) {
            qCWarning(lcListener) << "poll failed:" << std::strerror(errno);
            break;
        }
        m_now = Clock::now();
        if (fds[0].revents) {
            std::uint64_t count = 0;
            // Reading resets the counter, so several wake-ups may come as one; collectAnswers()
            // therefore takes all that is queued.
            [[maybe_unused]] const auto n = ::read(m_wakeFd, &count, sizeof count);
            collectAnswers();
        }
        if (fds[1].revents & POLLIN)
            accept();
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const short events = fds[i + 2].revents;
            if (!events)
                continue;
            // Looked up again by id, because an earlier step of this round may have closed the
            // connection.
            const auto it = m_connections.find(ids[i]);
            if (it != m_connections.end())
                onEvents(*it->second, events);
        }
        expire();
    }
    m_running = false;
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex, so a worker between its test and its wait cannot miss the
        // notification.
        m_workersStop = true;
    }
    m_jobReady.notify_all();
    for (std::thread& t : m_workers)
        t.join();
    m_workers.clear();
    while (!m_connections.empty())
        close(m_connections.begin()->first);
    ::close(m_listenFd);
    m_listenFd = -1;
}

// Body of each worker thread: takes a job, answers it without holding the mutex and wakes run().
// An exception from m_answer becomes a 500 that closes the connection, since one that leaves a
// thread ends the process.
void Listener::work() {
    for (;;) {
        std::pair<std::uint64_t, Incoming> job;
        {
            std::unique_lock lock(m_mutex);
            m_jobReady.wait(lock, [&] { return m_workersStop || !m_jobs.empty(); });
            if (m_workersStop)
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        Outgoing answer;
        try {
            answer = m_answer(job.second);
        } catch (...) {
            answer = Outgoing{refusalResponse(Refusal{500, "Error interno del servidor"}), true};
        }
        {
            std::lock_guard lock(m_mutex);
            m_done.push_back(Done{job.first, std::move(answer)});
        }
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto n = ::write(m_wakeFd, &one, sizeof one);
    }
}

// Takes the whole queue with one swap, so workers are not held up while answers are sent.
void Listener::collectAnswers() {
    std::vector<Done> done;
    {
        std::lock_guard lock(m_mutex);
        done.swap(m_done);
    }
    for (Done& d : done) {
        const auto it = m_connections.find(d.id);
        if (it == m_connections.end())
            continue;
        Connection& c = *it->second;
        // Appended, as an unsent 100 Continue may still be waiting ahead of it.
        c.out += d.answer.bytes;
        c.closeAfter = d.answer.close;
        c.phase = Phase::writing;
        c.deadline = m_now + m_limits.writeTimeout;
        flush(c);
    }
}

void Listener::accept() {
    for (;;) {
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        const int fd = ::accept4(m_listenFd, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // poll() would report the waiting client again at once, so without the pause the loop
            // would spin while descriptors or memory are short.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                m_acceptPausedUntil = m_now + std::chrono::milliseconds(100); // the backlog holds them meanwhile
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        auto c = std::make_unique<Connection>();
        c->fd = fd;
        c->remote = addressText(peer, c->remotePort);
        sockaddr_storage local{};
        length = sizeof local;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
        c->local = addressText(local, c->localPort);
        // Creates a count of 0 for a new address, which is why a refusal below removes it again.
        int& open = m_perAddress[c->remote];
        if (open >= m_limits.maxConnectionsPerAddress || static_cast<int>(m_connections.size()) >= m_limits.maxConnections) {
            const std::string busy = refusalResponse(
                Refusal{503, "Demasiadas conexiones abiertas desde su dirección. Intente de nuevo en unos segundos."});
            [[maybe_unused]] const auto n = ::send(fd, busy.data(), busy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            ::shutdown(fd, SHUT_RDWR);
            ::close(fd);
            if (open == 0)
                m_perAddress.erase(c->remote);
            continue;
        }
        ++open;
        // Small JSON answers go out at once instead of waiting on Nagle for the peer's delayed ACK.
        const int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        c->id = m_nextId++;
        c->deadline = m_now + m_limits.keepAliveTimeout;
        m_connections.emplace(c->id, std::move(c));
    }
}

// Handles what poll() reported. flush() and readFrom() may destroy c, so the id is kept and looked
// up before c is used again.
void Listener::onEvents(Connection& c, short events) {
    const std::uint64_t id = c.id;
    if (events & POLLNVAL) {
        close(id);
        return;
    }
    if (events & POLLOUT) {
        flush(c);
        if (!m_connections.count(id))
            return;
    }
    // A hang-up or error goes to recv() as well: it hands out what is still readable and then
    // tells how the stream ended.
    if (events & (POLLIN | POLLHUP | POLLERR)) {
        if (c.phase == Phase::lingering)
            drainTo(c);
        else if (c.phase == Phase::idle || c.phase == Phase::head || c.phase == Phase::body)
            readFrom(c);
        else if (events & POLLERR)
            close(id);
    }
}

void Listener::readFrom(Connection& c) {
    const std::uint64_t id = c.id;
    char buffer[kReadChunk];
    bool ended = false;
    // A few reads at most, so one fast client cannot starve the others.
    for (int round = 0; round < 4; ++round) {
        const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            c.in.append(buffer, static_cast<std::size_t>(n));
            if (static_cast<std::size_t>(n) < sizeof buffer)
                break;
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            break;
        if (n < 0) { // reset: nobody is left to answer
            close(id);
            return;
        }
        ended = true;
        break;
    }
    // A client may send its whole request and shut its side at once: it still gets its answer.
    advance(c);
    const auto it = m_connections.find(id);
    if (ended && it != m_connections.end()) {
        Connection& still = *it->second;
        // Judged after advance(): if the request was complete it is busy by now and gets its
        // answer, otherwise the rest can no longer come.
        if (still.phase == Phase::idle || still.phase == Phase::head || still.phase == Phase::body)
            close(id); // nothing more can complete
        else
            still.peerGone = true;
    }
}

// Moves the request on as far as the received bytes allow. The phases fall through, so a small
// request goes from idle to busy in one call; with too few bytes the call returns and the next one
// resumes in the same phase. c may be gone afterwards.
void Listener::advance(Connection& c) {
    if (c.phase == Phase::idle) {
        // Stray line ends between requests are allowed.
        std::size_t skip = 0;
        // skip cannot pass the end, since it grows only after two characters matched; at the end
        // compare() sees an empty piece and the loop stops.
        while (c.in.compare(skip, 2, "\r\n") == 0)
            skip += 2;
        c.in.erase(0, skip);
        if (c.in.empty())
            return;
        c.phase = Phase::head;
        c.deadline = m_now + m_limits.headTimeout; // the whole head within it, however slowly it comes
        c.scanned = 0;
    }
    if (c.phase == Phase::head) {
        // Goes back three bytes, as the four-byte end may be split: after 100 bytes ending in CR
        // LF CR the search resumes at 97.
        const std::size_t end = c.in.find("\r\n\r\n", c.scanned > 3 ? c.scanned - 3 : 0);
        if (end == std::string::npos || end + 4 > m_limits.maxHeadBytes) {
            c.scanned = c.in.size();
            if (c.in.size() > m_limits.maxHeadBytes)
                refuse(c, Refusal{431, "Los encabezados de la solicitud son demasiado grandes"});
            return;
        }
        auto parsed = parseHead(std::string_view(c.in).substr(0, end + 4));
        c.in.erase(0, end + 4);
        if (const Refusal* refusal = std::get_if<Refusal>(&parsed)) {
            refuse(c, *refusal);
            return;
        }
        c.head = std::move(std::get<RequestHead>(parsed));
        if (c.head.host && !m_hosts.allows(*c.head.host, c.local)) {
            refuse(c, Refusal{421, "El encabezado Host no corresponde a este servidor"});
            return;
        }
        // Refused on the announced length, before any of the body is collected; a chunked body
        // announces none and is limited while it is decoded.
        if (c.head.contentLength && *c.head.contentLength > m_limits.maxBodyBytes) {
            refuse(c, Refusal{413, "El contenido enviado es demasiado grande"});
            return;
        }
        c.body.clear();
        c.chunks.reset();
        if (c.head.chunked)
            c.chunks.emplace(m_limits.maxBodyBytes);
        c.phase = Phase::body;
        c.deadline = m_now + m_limits.bodyTimeout;
        // The client may wait for this line before it sends the body. flush() can close the
        // connection, so the id is looked up before c is used again.
        if (c.head.expectContinue && (c.head.chunked || c.head.contentLength.value_or(0) > 0)) {
            c.out += "HTTP/1.1 100 Continue\r\n\r\n";
            const std::uint64_t id = c.id;
            flush(c);
            if (!m_connections.count(id))
                return;
        }
    }
    if (c.phase == Phase::body) {
        if (c.chunks) {
            std::size_t used = 0;
            const auto status = c.chunks->feed(c.in, c.body, used);
            c.in.erase(0, used);
            if (status == ChunkedBody::Status::tooLarge) {
                refuse(c, Refusal{413, "El contenido enviado es demasiado grande"});
                return;
            }
            if (status == ChunkedBody::Status::malformed) {
                refuse(c, Refusal{400, "El cuerpo enviado por partes está mal formado"});
                return;
            }
            if (status == ChunkedBody::Status::needMore)
                return;
        } else {
            // With a length of 1000, 600 held and 500 received, 400 are taken and 100 stay for the
            // next request.
            const std::size_t wanted = static_cast<std::size_t>(c.head.contentLength.value_or(0)) - c.body.size();
            const std::size_t take = std::min(wanted, c.in.size());
            c.body.append(c.in, 0, take);
            c.in.erase(0, take);
            if (take < wanted)
                return;
        }
        // A NUL ends the text early for some readers and not for others: no request carries one.
        if (c.body.find('\0') != std::string::npos) {
            refuse(c, Refusal{400, "El cuerpo de la solicitud contiene un byte nulo"});
            return;
        }
        Incoming request;
        request.bytes = rewriteHead(c.head, c.body.size());
        request.bytes += c.body;
        std::string().swap(c.body);
        request.remoteAddress = c.remote;
        request.remotePort = c.remotePort;
        request.localAddress = c.local;
        request.localPort = c.localPort;
        // With a limit of 100 the hundredth request is the last: served is 99 when it is handed
        // over.
        request.last = c.served + 1 >= m_limits.maxRequestsPerConnection;
        // While busy the socket is not polled, so a client that sends ahead is held back by TCP,
        // and answers keep the order of the requests.
        c.phase = Phase::busy;
        {
            std::lock_guard lock(m_mutex);
            m_jobs.emplace_back(c.id, std::move(request));
        }
        m_jobReady.notify_one();
    }
}

// Drops the input, queues the refusal and ends the connection after it. The sending may destroy c
// at once, so callers return right away.
void Listener::refuse(Connection& c, const Refusal& refusal) {
    c.in.clear();
    c.out += refusalResponse(refusal);
    c.phase = Phase::closing;
    c.deadline = m_now + m_limits.writeTimeout;
    flush(c);
}

// Sends as much of out as the socket takes; the rest waits for POLLOUT. Once all is sent the phase
// decides what follows, and a 100 Continue sent during the body changes nothing. c may be
// destroyed here.
void Listener::flush(Connection& c) {
    while (c.sent < c.out.size()) {
        // Without MSG_NOSIGNAL a client that has gone would raise SIGPIPE, which ends the process
        // by default.
        const ssize_t n = ::send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
        if (n > 0) {
            c.sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return;
        close(c.id);
        return;
    }
    c.out.clear();
    c.sent = 0;
    if (c.phase == Phase::writing)
        answered(c);
    else if (c.phase == Phase::closing) {
        ::shutdown(c.fd, SHUT_WR);
        c.phase = Phase::lingering;
        c.deadline = m_now + kLinger;
    }
}

// Counts the answer and either keeps the connection for another request or shuts only its writing
// side, so the client can read to the end while drainTo() discards what it still sends.
void Listener::answered(Connection& c) {
    ++c.served;
    if (c.closeAfter || c.peerGone || c.served >= m_limits.maxRequestsPerConnection) {
        ::shutdown(c.fd, SHUT_WR);
        c.in.clear();
        c.phase = Phase::lingering;
        c.deadline = m_now + kLinger;
        return;
    }
    c.phase = Phase::idle;
    c.deadline = m_now + m_limits.keepAliveTimeout;
    advance(c); // a request sent before this answer (pipelining) is already here
}

// Discards late input. The deadline is not extended, so a client that keeps sending is still cut
// off after kLinger.
void Listener::drainTo(Connection& c) {
    char buffer[kReadChunk];
    for (int round = 0; round < 4; ++round) {
        const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            c.lingered += static_cast<std::size_t>(n);
            if (c.lingered <= kMaxLingerBytes)
                continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            return;
        }
        close(c.id);
        return;
    }
}

// Ids are collected first, since refuse() and close() can erase from the map being walked. A
// request that was still arriving gets a 408; in the other phases the connection closes without an
// answer.
void Listener::expire() {
    std::vector<std::uint64_t> due;
    for (const auto& [id, c] : m_connections)
        if (c->phase != Phase::busy && c->deadline <= m_now)
            due.push_back(id);
    for (std::uint64_t id : due) {
        Connection& c = *m_connections.at(id);
        if (c.phase == Phase::head || c.phase == Phase::body)
            refuse(c, Refusal{408, "Se agotó el tiempo para recibir la solicitud"});
        else
            close(id);
    }
}

// The one place that erases a connection: references to it are dead afterwards. An unknown id does
// nothing.
void Listener::close(std::uint64_t id) {
    const auto it = m_connections.find(id);
    if (it == m_connections.end())
        return;
    Connection& c = *it->second;
    ::close(c.fd);
    if (const auto count = m_perAddress.find(c.remote); count != m_perAddress.end() && --count->second <= 0)
        m_perAddress.erase(count);
    m_connections.erase(it);
}

} // namespace sanvira::server::http

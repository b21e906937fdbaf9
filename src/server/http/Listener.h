#pragma once

#include "http/RequestFraming.h"
#include "http/ServerContext.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sanvira::server::http {

// A request read in full by the listener, as the router parses it.
struct Incoming {
    std::string bytes; // the head as rewriteHead makes it, then the body
    std::string remoteAddress;
    int remotePort = 0;
    std::string localAddress;
    int localPort = 0;
    bool last = false; // the connection ends after this answer
};

struct Outgoing {
    std::string bytes;
    bool close = false;
};

// The server's sockets. One thread polls every connection: it accepts, reads heads and bodies
// within their time limits, and writes answers; workers only run handlers on whole requests. So
// a client that sends nothing, or a byte at a time, holds a socket and some memory but no worker.
class Listener {
public:
    using Answer = std::function<Outgoing(const Incoming&)>;

    Listener(ConnectionLimits limits, Answer answer);
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // Binds and listens (port 0: an ephemeral one). False, with the reason, when it cannot; a port
    // another server listens on is refused, never shared.
    bool open(const std::string& host, int port, std::string& error);
    int port() const { return m_port; }
    bool loopback() const { return m_loopback; }
    void setHostPolicy(HostPolicy policy) { m_hosts = std::move(policy); }

    // Serves until stop(); blocks.
    void run();
    // Safe from a signal handler: sets a flag and wakes the poller.
    void stop();
    bool running() const { return m_running; }
    // run() has begun (it may already have ended, if stop() came first).
    bool started() const { return m_started; }

private:
    struct Connection;
    struct Done {
        std::uint64_t id;
        Outgoing answer;
    };

    void accept();
    void onEvents(Connection& c, short events);
    void readFrom(Connection& c);
    void advance(Connection& c);
    void refuse(Connection& c, const Refusal& refusal);
    void flush(Connection& c);
    void answered(Connection& c);
    void drainTo(Connection& c);
    void close(std::uint64_t id);
    void expire();
    void collectAnswers();
    void work();

    ConnectionLimits m_limits;
    Answer m_answer;
    HostPolicy m_hosts;
    int m_listenFd = -1;
    int m_wakeFd = -1;
    int m_port = 0;
    bool m_loopback = false;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_started{false};

    // Poller thread only.
    std::map<std::uint64_t, std::unique_ptr<Connection>> m_connections;
    std::map<std::string, int> m_perAddress;
    std::uint64_t m_nextId = 1;
    std::chrono::steady_clock::time_point m_now;
    std::chrono::steady_clock::time_point m_acceptPausedUntil;

    // Shared with the workers.
    std::mutex m_mutex;
    std::condition_variable m_jobReady;
    std::deque<std::pair<std::uint64_t, Incoming>> m_jobs;
    std::vector<Done> m_done;
    bool m_workersStop = false;
    std::vector<std::thread> m_workers;
};

} // namespace sanvira::server::http

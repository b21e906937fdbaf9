// The server's sockets under hostile clients, spoken to over raw TCP where an HTTP library would
// tidy the request up: bodies in chunks past the limit, ambiguous framing, foreign Host values,
// idle and slow connections, a busy port, the outbox only when asked for.

#include "RestHarness.h"

#include <QFile>
#include <QProcess>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

using namespace resttest;
using namespace std::chrono_literals;

namespace {

// One TCP connection to the server, read and written byte for byte.
class Raw {
public:
    // Connects at once and blocks until the loopback handshake ends. A failure doesn't throw: it
    // is kept in m_connected, and later sends on the socket return false.
    explicit Raw(int port) {
        // SOCK_CLOEXEC keeps the descriptor out of the programs the tests start through QProcess;
        // an inherited copy would hold the connection open after close().
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~Raw() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // The destructor closes m_fd, so a copy would close the same number twice, perhaps after
    // another socket had taken it. Lists of connections therefore hold unique_ptr<Raw>.
    Raw(const Raw&) = delete;
    Raw& operator=(const Raw&) = delete;

    bool connected() const { return m_connected; }
    // Loops because ::send may take just part of the buffer. False means the connection broke on
    // the way; MSG_NOSIGNAL turns that into an error return where SIGPIPE would end the test
    // program.
    bool send(const std::string& bytes) {
        for (std::size_t sent = 0; sent < bytes.size();) {
            const ssize_t n = ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }
    // Closes the writing half: the server reads end of input, while its answer can still be
    // received here.
    void shutWrite() { ::shutdown(m_fd, SHUT_WR); }
    // Whether an answer (or the end) is waiting, after at most `wait`.
    bool readable(std::chrono::milliseconds wait = 0ms) {
        // poll also reports a closed or broken connection, so true doesn't promise a byte; the
        // recv that follows tells the two apart. With 0 ms it looks and returns immediately.
        pollfd p{m_fd, POLLIN, 0};
        return ::poll(&p, 1, static_cast<int>(wait.count())) > 0;
    }
    // Everything until the server closes, or until `wait` passes without a byte.
    std::string readToEnd(std::chrono::milliseconds wait = 10s) {
        // The wait starts over after each received block, so it bounds a silence and not the total
        // time. m_closed is set when recv reports the end or an error; running out of time leaves
        // it false, which is how closedByServer() tells a closed connection from a quiet one.
        std::string out;
        char buf[8192];
        while (readable(wait)) {
            const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
            if (n <= 0) {
                m_closed = true;
                break;
            }
            out.append(buf, static_cast<std::size_t>(n));
        }
        return out;
    }
    // One answer: head and the body its Content-Length announces.
    std::string readAnswer(std::chrono::milliseconds wait = 10s) {
        // Reads the head a byte at a time so that nothing beyond the blank line is consumed: with
        // pipelined requests the next answer may already be waiting in the socket. On a timeout or
        // a close the partial text is returned.
        std::string out;
        char c;
        while (out.find("\r\n\r\n") == std::string::npos) {
            if (!readable(wait) || ::recv(m_fd, &c, 1, 0) != 1)
                return out;
            out.push_back(c);
        }
        // The name is matched in exactly this spelling, and 16 is its length with the colon and
        // space. An answer without it, such as "100 Continue", counts as having no body; stoul
        // stops at the line's end.
        const auto at = out.find("Content-Length: ");
        std::size_t length = at == std::string::npos ? 0 : std::stoul(out.substr(at + 16));
        while (length > 0 && readable(wait) && ::recv(m_fd, &c, 1, 0) == 1) {
            out.push_back(c);
            --length;
        }
        return out;
    }
    // Throws away whatever is still unread, so answers must be read before calling it. A
    // connection left open costs ten seconds of silence and then gives false.
    bool closedByServer() {
        readToEnd(10s);
        return m_closed;
    }

private:
    int m_fd = -1;
    bool m_connected = false;
    bool m_closed = false;
};

// The prefix is 9 characters long, so for "HTTP/1.1 413 ..." atoi starts at "413" and stops at the
// space. An empty or cut answer gives 0, which equals no status the tests expect.
int statusOf(const std::string& answer) {
    return answer.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(answer.c_str() + 9) : 0;
}

// Parsing runs with exceptions off: a body that isn't JSON becomes a discarded value, fails
// is_object() and gives an empty string, so the caller's check fails instead of the test aborting.
std::string errorOf(const std::string& answer) {
    const auto body = answer.find("\r\n\r\n");
    if (body == std::string::npos)
        return {};
    const Json j = Json::parse(answer.substr(body + 4), nullptr, false);
    return j.is_object() && j.contains("error") ? j["error"].get<std::string>() : std::string();
}

// Frames data as one HTTP chunk, its size in hexadecimal: 11 bytes are announced as "b", 65536 as
// "10000". Empty data would produce "0" and a blank line, which ends the body.
std::string chunk(const std::string& data) {
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", data.size());
    return size + data + "\r\n";
}

// An empty std::function tests false, so calling this without an argument gives the in-memory
// defaults unchanged.
sanvira::server::ServerOptions options(const std::function<void(sanvira::server::ServerOptions&)>& change = {}) {
    auto o = Server::memory();
    if (change)
        change(o);
    return o;
}

} // namespace

// Qt runs the private slots in order and feeds each test the rows of its "_data" twin. Tests that
// need other limits start their own server. The rest use `shared`, whose patients pile up from
// test to test, so they compare counts before and after or look for one id, and don't expect an
// empty list.
class TestRestConnections : public QObject {
    Q_OBJECT

    User owner{"sub-owner", "owner@a.pe"};
    // For the cases that need no options of their own (a server takes a moment to start).
    std::unique_ptr<Server> shared;

    std::string hostOf(const Server& s) const { return "127.0.0.1:" + std::to_string(s.port); }

    // `framing` must be whole header lines, each with its own CRLF, because the blank line that
    // ends the head is added right after it. The body is left to the caller.
    std::string postHead(Server& s, const std::string& path, bool signedIn, const std::string& framing) {
        std::string head = "POST " + path + " HTTP/1.1\r\nHost: " + hostOf(s) + "\r\nContent-Type: application/json\r\n";
        if (signedIn)
            head += "Authorization: Bearer " + s.token(owner) + "\r\n";
        return head + framing + "\r\n";
    }

    // Counts what the owner can see through the API. Taken before and after a refused request, it
    // shows whether anything was stored despite the error status.
    int patients(Server& s) { return static_cast<int>(s.get("/v1/patients", owner).items().size()); }

private Q_SLOTS:
    void initTestCase() {
        // hostMustNameThisServer() depends on both settings: publicUrl makes the clinic's name a
        // valid Host, and devOutbox lets /dev/outbox answer 200.
        shared = std::make_unique<Server>(options([](auto& o) {
            o.publicUrl = "https://clinica.example.pe/";
            o.devOutbox = true;
        }));
    }
    void cleanupTestCase() { shared.reset(); }

    // Without the limit an 8 MB name was stored, and uploads without an account ran the server
    // out of memory: chunks are counted as they come and refused the moment they pass 2 MB.
    void chunkedBodyPastTheLimit_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("signedIn");
        // One route is tried with a token and one without, so the limit is shown to hold for
        // callers who haven't signed in too.
        QTest::newRow("patient") << "/v1/patients" << true;
        QTest::newRow("public booking") << "/v1/public/booking/mi-consultorio/appointments" << false;
    }
    void chunkedBodyPastTheLimit() {
        QFETCH(QString, path);
        QFETCH(bool, signedIn);
        Server& s = *shared;
        const int before = patients(s);
        Raw raw(s.port);
        QVERIFY(raw.send(postHead(s, path.toStdString(), signedIn, "Transfer-Encoding: chunked\r\n")));
        // Opens a JSON string that the following chunks of "a" keep extending. Neither the string
        // nor the chunked body is ever ended, so the 413 has to come while the upload is still
        // running.
        QVERIFY(raw.send(chunk("{\"nombre\":\"")));
        const std::string piece = chunk(std::string(64 * 1024, 'a'));
        std::size_t sent = 0;
        // 256 MiB is far past the 2 MB limit, so bytes sitting in the sockets' buffers can't be
        // mistaken for a server that reads on. In 64 KiB pieces that is 4096 rounds.
        constexpr std::size_t kPlanned = 256u * 1024 * 1024;
        // Stops as soon as an answer is waiting. A failed send ends the loop as well and isn't an
        // error in itself: the server may close while pieces are still on their way.
        while (sent < kPlanned && !raw.readable()) {
            if (!raw.send(piece))
                break;
            sent += piece.size();
        }
        QVERIFY2(sent < kPlanned, "the server read the whole upload");
        const std::string answer = raw.readAnswer();
        QCOMPARE(statusOf(answer), 413);
        QCOMPARE(qs(errorOf(answer)), QStringLiteral("El contenido enviado es demasiado grande"));
        QVERIFY(raw.closedByServer());
        QCOMPARE(patients(s), before);
    }

    void chunkedBodyWithinTheLimit() {
        Server& s = *shared;
        Raw raw(s.port);
        QVERIFY(raw.send(postHead(s, "/v1/patients", true, "Transfer-Encoding: chunked\r\n")));
        // Split anywhere, with an extension and a trailer, in pieces smaller than a line.
        const std::string body =
            chunk("{\"nomb") + "5;side=1\r\nre\":\"\r\n" + chunk("Ana Chunk\"}") + "0\r\nX-Extra: 1\r\n\r\n";
        // One byte per send makes the parser resume inside sizes, the extension, line ends and the
        // trailer. The chunks of 6, 5 and 11 bytes join to {"nombre":"Ana Chunk"}.
        for (char c : body)
            QVERIFY(raw.send(std::string(1, c)));
        const std::string answer = raw.readAnswer();
        QCOMPARE(statusOf(answer), 201);
        const std::string id = Json::parse(answer.substr(answer.find("\r\n\r\n") + 4))["id"].get<std::string>();
        bool stored = false;
        const Reply list = s.get("/v1/patients", owner);
        // Searches by id because the shared server may hold patients from other tests. Comparing
        // the name too shows that the pieces were joined without framing bytes between them.
        for (const Json& p : list.items())
            stored = stored || (p["id"] == id && p["nombre"] == "Ana Chunk");
        QVERIFY(stored);
    }

    // Framing two readers could read two ways is refused, the connection closed after the answer.
    void ambiguousRequests_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        const QByteArray body = R"({"nombre":"Colado"})"; // 19 bytes
        // HOST and TOKEN are placeholders that ambiguousRequests() fills in. Each row must contain
        // both, since replacing at a position that wasn't found throws.
        auto post = [&](const QByteArray& framing, const QByteArray& payload) {
            return "POST /v1/patients HTTP/1.1\r\nHost: HOST\r\nAuthorization: Bearer TOKEN\r\n" + framing + "\r\n" + payload;
        };
        QTest::newRow("signed length") << post("Content-Length: +19\r\n", body) << 400;
        QTest::newRow("two numbers") << post("Content-Length: 19 19\r\n", body) << 400;
        QTest::newRow("listed") << post("Content-Length: 19, 19\r\n", body) << 400;
        // A reader that takes the first length sees the whole object. One that takes the second
        // sees {"nom and would treat the other 14 bytes as the start of a new request.
        QTest::newRow("two lengths") << post("Content-Length: 19\r\nContent-Length: 5\r\n", body) << 400;
        QTest::newRow("same length twice") << post("Content-Length: 19\r\nContent-Length: 19\r\n", body) << 400;
        QTest::newRow("length and chunks") << post("Content-Length: 19\r\nTransfer-Encoding: chunked\r\n", body) << 400;
        // The framing itself is clear here, but gzip as a transfer coding isn't supported, hence
        // 501 and not 400.
        QTest::newRow("unknown coding") << post("Transfer-Encoding: gzip, chunked\r\n", body) << 501;
        QTest::newRow("compressed body") << post("Content-Length: 19\r\nContent-Encoding: gzip\r\n", body) << 415;
        // The zero is added as a char because a C string literal would end there. The length is 13
        // + 1 + 7 = 21, so the server receives the whole body and has to refuse its content.
        QTest::newRow("nul in body") << post("Content-Length: 21\r\n", QByteArray("{\"nombre\":\"Co") + '\0' + "lado\"}X") << 400;
        // The object is complete before the zero byte: 19 bytes, then the zero and an "x". Code
        // that treated the body as a C string would accept it.
        QTest::newRow("nul after the object") << post("Content-Length: 21\r\n", body + '\0' + 'x') << 400;
        QTest::newRow("nul in a header") << post(QByteArray("X-A: a") + '\0' + "b\r\nContent-Length: 19\r\n", body) << 400;
        // Written out in full because post() ends its request line with CRLF, and here that line
        // must end in a lone line feed.
        QTest::newRow("bare line feed") << QByteArray("POST /v1/patients HTTP/1.1\nHost: HOST\r\nAuthorization: Bearer TOKEN\r\nContent-Length: 19\r\n\r\n") + body << 400;
        QTest::newRow("folded header") << post("X-A: a\r\n b\r\nContent-Length: 19\r\n", body) << 400;
        QTest::newRow("space before colon") << post("Content-Length : 19\r\n", body) << 400;
        QTest::newRow("bad chunk size") << post("Transfer-Encoding: chunked\r\n", "zz\r\n" + body + "\r\n0\r\n\r\n") << 400;
        // The chunk announces 2 bytes and delivers {}, but "XX" stands where its closing CRLF
        // belongs. Skipping two bytes unchecked would let this pass as a valid body.
        QTest::newRow("chunk without its end") << post("Transfer-Encoding: chunked\r\n", "2\r\n{}XX0\r\n\r\n") << 400;
        QTest::newRow("head too large") << post("X-Big: " + QByteArray(70 * 1024, 'x') + "\r\nContent-Length: 19\r\n", body) << 431;
    }
    void ambiguousRequests() {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        Server& s = *shared;
        const int before = patients(s);
        std::string text = request.toStdString();
        // The search is case-sensitive, so it passes over the header name "Host" and hits the
        // placeholder. Just the first match is replaced.
        text.replace(text.find("HOST"), 4, hostOf(s));
        text.replace(text.find("TOKEN"), 5, s.token(owner));
        Raw raw(s.port);
        QVERIFY(raw.send(text));
        const std::string answer = raw.readAnswer();
        QCOMPARE(statusOf(answer), status);
        QVERIFY(!errorOf(answer).empty());
        QVERIFY(raw.closedByServer());
        QCOMPARE(patients(s), before);
    }

    // A page on another site that rebinds its name to 127.0.0.1 sends its own name as Host.
    void hostMustNameThisServer_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("status");
        QTest::newRow("listening address") << "127.0.0.1:PORT" << 200;
        QTest::newRow("localhost") << "localhost:PORT" << 200;
        QTest::newRow("loopback v6") << "[::1]:PORT" << 200;
        QTest::newRow("without port") << "127.0.0.1" << 200;
        QTest::newRow("public url") << "clinica.example.pe" << 200;
        QTest::newRow("foreign name") << "attacker.example" << 421;
        QTest::newRow("foreign name with port") << "attacker.example:PORT" << 421;
        QTest::newRow("other port") << "127.0.0.1:1" << 421;
        // Begins with the valid address but is a different name, so comparing prefixes would
        // wrongly let it in.
        QTest::newRow("look-alike") << "127.0.0.1.attacker.example:PORT" << 421;
        // An empty value stands for sending no Host line at all, which HTTP/1.1 requires; that is
        // a malformed request (400), not a wrong destination (421).
        QTest::newRow("missing") << "" << 400;
    }
    void hostMustNameThisServer() {
        QFETCH(QString, host);
        QFETCH(int, status);
        Server& s = *shared;
        // Two unrelated routes are tried with each Host, so a check made in just one handler
        // wouldn't pass.
        for (const std::string path : {"/dev/outbox", "/v1/public/booking/nadie"}) {
            std::string h = host.toStdString();
            if (const auto at = h.find("PORT"); at != std::string::npos)
                h.replace(at, 4, std::to_string(s.port));
            Raw raw(s.port);
            QVERIFY(raw.send("GET " + path + " HTTP/1.1\r\n" + (h.empty() ? "" : "Host: " + h + "\r\n") + "\r\n"));
            const std::string answer = raw.readAnswer();
            // An accepted Host gives 404 on the booking path, which shows that the request reached
            // the clinic lookup. Refusals keep the same status on both paths.
            const int expected = status == 200 && path != "/dev/outbox" ? 404 : status; // no such clinic
            QCOMPARE(statusOf(answer), expected);
            QVERIFY(!(expected == 200 ? answer : errorOf(answer)).empty());
        }
    }

    // Idle connections and heads sent a line at a time wait in the poller, not in the workers:
    // with two workers and 128 such clients a fresh request is still answered.
    void idleAndSlowClientsHoldNoWorker() {
        // The 128 clients share one address, so the per-address limit is lifted well above that.
        // The 60 s timeouts keep the server from cutting them while the test runs; otherwise a
        // worker could come free for that reason.
        Server s(options([](auto& o) {
            o.limits.workers = 2;
            o.limits.maxConnectionsPerAddress = 1000;
            o.limits.headTimeout = 60s;
            o.limits.keepAliveTimeout = 60s;
        }));
        std::vector<std::unique_ptr<Raw>> idle, slow;
        for (int i = 0; i < 64; ++i) {
            idle.push_back(std::make_unique<Raw>(s.port));
            slow.push_back(std::make_unique<Raw>(s.port));
            // Without the closing blank line this head stays incomplete, so there is no request
            // yet for a worker to handle.
            QVERIFY(slow.back()->send("GET /v1/patients HTTP/1.1\r\nHost: " + hostOf(s) + "\r\n"));
        }
        for (auto& r : slow)
            QVERIFY(r->send("X-Slow: 1\r\n"));
        const Reply fresh = s.get("/v1/patients", owner);
        QCOMPARE(fresh.status, 200);
        // They were all still open: none was dropped to make room.
        for (auto& r : idle)
            QVERIFY(!r->readable());
        for (auto& r : slow)
            QVERIFY(!r->readable());
    }

    void slowOrSilentClientsAreCut() {
        // Three clients each stall at a different point: one sends nothing, one doesn't finish its
        // head, and one announces 50 body bytes and sends 9.
        Server s(options([](auto& o) {
            o.limits.headTimeout = 300ms;
            o.limits.bodyTimeout = 300ms;
            o.limits.keepAliveTimeout = 300ms;
        }));
        Raw silent(s.port);
        Raw slowHead(s.port);
        Raw slowBody(s.port);
        QVERIFY(slowHead.send("GET /v1/patients HTTP/1.1\r\nHost: " + hostOf(s) + "\r\n"));
        QVERIFY(slowBody.send(postHead(s, "/v1/patients", true, "Content-Length: 50\r\n") + "{\"nombre\""));
        // Dribbling keeps nothing alive: the head's time counts from its first byte.
        for (int i = 0; i < 3; ++i) {
            // Lines go out after about 150, 300 and 450 ms. No gap reaches 300 ms, so a timer
            // restarted by each line wouldn't fire, while one counted from the first byte does.
            std::this_thread::sleep_for(150ms);
            // The result is ignored on purpose: by the last round the server may already have
            // answered and closed.
            slowHead.send("X-Slow: 1\r\n");
        }
        // A client that asked nothing is closed without an answer; the 408 is for those that had
        // begun a request.
        QCOMPARE(silent.readToEnd(), std::string());
        QVERIFY(silent.closedByServer());
        const std::string head = slowHead.readAnswer();
        QCOMPARE(statusOf(head), 408);
        QVERIFY(!errorOf(head).empty());
        QCOMPARE(statusOf(slowBody.readAnswer()), 408);
        QCOMPARE(patients(s), 0);
    }

    void requestsPerConnectionAreCounted() {
        Server s(options([](auto& o) { o.limits.maxRequestsPerConnection = 3; }));
        Raw raw(s.port);
        const std::string get = "GET /v1/public/booking/nadie HTTP/1.1\r\nHost: " + hostOf(s) + "\r\n\r\n";
        QVERIFY(raw.send(get + get + get + get)); // pipelined: the fourth is never read
        for (int i = 0; i < 3; ++i) {
            const std::string answer = raw.readAnswer();
            QCOMPARE(statusOf(answer), 404);
            // The third answer must announce the close and the first two must not, so a client
            // knows that what it sent afterwards has to be repeated elsewhere.
            QCOMPARE(answer.find("Connection: close") != std::string::npos, i == 2);
        }
        QCOMPARE(raw.readToEnd(), std::string());
        QVERIFY(raw.closedByServer());
    }

    void connectionsPerAddressAreCounted() {
        Server s(options([](auto& o) { o.limits.maxConnectionsPerAddress = 4; }));
        s.http.reset(); // the harness's own client would hold one
        std::vector<std::unique_ptr<Raw>> held;
        for (int i = 0; i < 4; ++i)
            held.push_back(std::make_unique<Raw>(s.port));
        // The fourth connection is still within the limit, so it must stay silent. An early
        // refusal would make it readable within the 100 ms.
        QVERIFY(!held.back()->readable(100ms));
        Raw extra(s.port);
        // Nothing was sent on this connection: the 503 arrives on connecting, without waiting for
        // a request.
        const std::string refused = extra.readAnswer();
        QCOMPARE(statusOf(refused), 503);
        QVERIFY(!errorOf(refused).empty());
        // Destroying the Raw closes its socket, which frees one of the four places.
        held.pop_back();
        // Once the server has seen the close, there is room again.
        int status = 0;
        // The server notices the close at its own pace, so this retries up to 100 times, 20 ms
        // apart. 404 means the request was served (no such clinic). `again` closes at the end of
        // each round, so the retries don't take up places themselves.
        for (int attempt = 0; attempt < 100 && status != 404; ++attempt) {
            Raw again(s.port);
            again.send("GET /v1/public/booking/nadie HTTP/1.1\r\nHost: " + hostOf(s) + "\r\n\r\n");
            status = statusOf(again.readAnswer());
            if (status != 404)
                std::this_thread::sleep_for(20ms);
        }
        QCOMPARE(status, 404);
    }

    // Clients that announce a body wait for "100 Continue"; one that shuts its side after the
    // request still gets the answer.
    void continueAndHalfClose() {
        Server& s = *shared;
        Raw raw(s.port);
        const std::string body = R"({"nombre":"Paciente Espera"})";
        QVERIFY(raw.send(postHead(s, "/v1/patients", true,
                                  "Expect: 100-continue\r\nContent-Length: " + std::to_string(body.size()) + "\r\n")));
        // The interim answer has no Content-Length, so readAnswer() returns at its blank line and
        // the final 201 is left for the next call.
        QCOMPARE(statusOf(raw.readAnswer()), 100);
        QVERIFY(raw.send(body));
        QCOMPARE(statusOf(raw.readAnswer()), 201);

        Raw closing(s.port);
        QVERIFY(closing.send("GET /v1/public/booking/nadie HTTP/1.1\r\nHost: " + hostOf(s) + "\r\n\r\n"));
        closing.shutWrite();
        QCOMPARE(statusOf(closing.readAnswer()), 404);
        QVERIFY(closing.closedByServer());
    }

    // A second server on a port in use once started and shared the connections with the first.
    void busyPortStopsTheStart() {
        Server first;
        sanvira::server::SanviraServer second(options([&](auto& o) { o.port = first.port; }));
        // bind() reports the conflict through its return value and bindError(), so the caller can
        // stop before serving anything.
        QVERIFY(!second.bind());
        QVERIFY(second.bindError().find("already in use") != std::string::npos);

        // Not even a socket that asks to share the port gets it.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Linux shares a port through SO_REUSEPORT when both sockets set it. The option is set on
        // this side, so a refusal shows that the server's socket doesn't offer to share.
        const int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof yes);
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(first.port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Success needs both calls, as a port can be refused at bind or at listen. This local
        // hides the member server of the same name until the function ends.
        const bool shared = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd, 8) == 0;
        ::close(fd);
        QVERIFY(!shared);

        // The remaining checks run the real program. Where it wasn't built they are skipped, after
        // the checks above have already run.
        const QString binary = qEnvironmentVariable("SANVIRA_BINARY_DIR") + QStringLiteral("/src/server/sanvira-server");
        if (!QFile::exists(binary))
            QSKIP("sanvira-server is not built");
        QProcess process;
        process.start(binary, {QStringLiteral("--db"), QStringLiteral(":memory:"), QStringLiteral("--port"),
                               QString::number(first.port)});
        QVERIFY(process.waitForFinished(30000));
        // Checked before the exit code, which means nothing after a crash.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        const QString error = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(error.contains(QStringLiteral("already in use")), qPrintable(error));
        QVERIFY(!process.readAllStandardOutput().contains("listening on"));
    }

    // Bursts of connections wait in the kernel's queue instead of being reset.
    void backlogIsTheSystemMaximum() {
        QFile limit(QStringLiteral("/proc/sys/net/core/somaxconn"));
        if (!limit.open(QIODevice::ReadOnly))
            QSKIP("no /proc/sys/net/core/somaxconn");
        const int maximum = limit.readAll().trimmed().toInt();
        Server s;
        QProcess ss;
        ss.start(QStringLiteral("ss"), {QStringLiteral("-ltnH"), QStringLiteral("sport = :%1").arg(s.port)});
        if (!ss.waitForFinished(10000) || ss.exitCode() != 0)
            QSKIP("ss is not available");
        // "LISTEN 0 <backlog> 127.0.0.1:<port> …"
        const QStringList columns = QString::fromUtf8(ss.readAllStandardOutput()).simplified().split(' ');
        QVERIFY(columns.size() > 2);
        // For a listening socket the third column of ss is the backlog in force. The kernel caps
        // what a program asks for at somaxconn, so equality means the server asked for at least
        // that much. In "LISTEN 0 4096 ..." the value compared is 4096.
        QCOMPARE(columns[2].toInt(), maximum);
    }

    // Every pending confirmation and recovery code is in the outbox: it is served only when asked
    // for, on loopback too (any local user could read it).
    void outboxOnlyWhenAskedFor_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("devOutbox");
        QTest::addColumn<int>("status");
        // The rows cross two addresses with the flag on and off: the status follows the flag, and
        // the address changes nothing.
        QTest::newRow("loopback") << "127.0.0.1" << false << 404;
        QTest::newRow("loopback, asked for") << "127.0.0.1" << true << 200;
        QTest::newRow("all interfaces") << "0.0.0.0" << false << 404;
        QTest::newRow("all interfaces, asked for") << "0.0.0.0" << true << 200;
    }
    void outboxOnlyWhenAskedFor() {
        QFETCH(QString, host);
        QFETCH(bool, devOutbox);
        QFETCH(int, status);
        Server s(options([&](auto& o) {
            o.host = host.toStdString();
            o.devOutbox = devOutbox;
        }));
        // Compares what the server says about itself with what it then serves, so the two can't
        // drift apart.
        QCOMPARE(s.server.servesOutbox(), status == 200);
        const Reply r = s.get("/dev/outbox", std::nullopt);
        QCOMPARE(r.status, status);
        QVERIFY(status == 200 ? r.body.contains("items") : !r.error().empty());
    }
};

QTEST_GUILESS_MAIN(TestRestConnections)
#include "tst_rest_connections.moc"

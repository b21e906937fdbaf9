/*
 * Serves scripted HTTP answers on a loopback port and keeps the requests it got. Each new socket
 * is wired to process, which gathers bytes until a request is complete, records it and writes the
 * next reply on the same socket. This runs in signal handlers, so the event loop must turn before
 * a client sees an answer. All sockets share one reply queue, used in the order requests complete.
 */
#include "TestHttpServer.h"

#include <QHash>
#include <QTcpSocket>

TestHttpServer::Reply TestHttpServer::Reply::json(int status, const QByteArray& body,
                                                  const QByteArray& contentType) {
    Reply r;
    r.status = status;
    if (!contentType.isEmpty())
        r.headers.append({"Content-Type", contentType});
    r.body = body;
    return r;
}

QByteArray TestHttpServer::Request::header(QByteArrayView name) const {
    for (const auto& [k, v] : headers)
        if (QByteArrayView(k).compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

TestHttpServer::TestHttpServer(QObject* parent) : QObject(parent) {
    // Port 0 lets the system pick a free one, so test programs running side by side do not
    // collide; baseUrl reads the chosen port back.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, &TestHttpServer::onConnection);
}

QString TestHttpServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}

void TestHttpServer::enqueue(Reply reply) {
    m_replies.append(std::move(reply));
}

void TestHttpServer::onConnection() {
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { process(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void TestHttpServer::process(QTcpSocket* socket) {
    // Buffer per socket until a whole request (headers and Content-Length body) is here.
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    for (;;) {
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            break;
        // Splitting at "\n" leaves a "\r" on the pieces, which the trimmed() calls below remove.
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        Request req;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        req.method = first.value(0);
        req.target = first.value(1);
        const qsizetype q = req.target.indexOf('?');
        req.path = q < 0 ? req.target : req.target.left(q);
        req.query = q < 0 ? QByteArray() : req.target.mid(q + 1);
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray key = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            req.headers.append({key, value});
            if (key.compare("Content-Length", Qt::CaseInsensitive) == 0)
                length = value.toLongLong();
        }
        // The 4 is the blank line's "\r\n\r\n": with headerEnd 40 and a length of 10, 54 bytes are
        // needed. When fewer are here nothing is consumed, and the headers are parsed again on the
        // next readyRead.
        if (buffer.size() < headerEnd + 4 + length)
            break;
        req.body = buffer.mid(headerEnd + 4, length);
        buffer.remove(0, headerEnd + 4 + length);
        m_requests.append(req);

        // The last reply stays queued. After A has been served as the only one, enqueueing B gives
        // A once more, then B from there on.
        Reply reply = m_replies.isEmpty()     ? Reply::json(200, "{}")
                      : m_replies.size() == 1 ? m_replies.first()
                                              : m_replies.takeFirst();
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " Scripted\r\n";
        for (const auto& [k, v] : reply.headers)
            out += k + ": " + v + "\r\n";
        out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        out += "Connection: keep-alive\r\n\r\n";
        out += reply.body;
        socket->write(out);
    }
    socket->setProperty("buffer", buffer);
}

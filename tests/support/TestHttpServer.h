#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTcpServer>

// An in-process HTTP/1.1 server on an ephemeral loopback port for wire-level tests. It answers
// from a queue of scripted replies (any status, headers and body bytes; the last one repeats when
// the queue runs dry) and records every request exactly as it arrived.
class TestHttpServer : public QObject {
    Q_OBJECT
public:
    struct Reply {
        int status = 200;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;

        static Reply json(int status, const QByteArray& body,
                          const QByteArray& contentType = "application/json; charset=utf-8");
    };
    struct Request {
        QByteArray method;
        QByteArray target; // as sent: raw path and query
        QByteArray path;   // raw, before "?"
        QByteArray query;  // raw, after "?"
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        QByteArray header(QByteArrayView name) const;
    };

    explicit TestHttpServer(QObject* parent = nullptr);

    QString baseUrl() const;
    void enqueue(Reply reply);
    void enqueueJson(int status, const QByteArray& body) { enqueue(Reply::json(status, body)); }

    const QList<Request>& requests() const { return m_requests; }
    void clear() {
        m_requests.clear();
        m_replies.clear();
    }

private:
    void onConnection();
    void process(class QTcpSocket* socket);

    QTcpServer m_server;
    QList<Reply> m_replies;
    QList<Request> m_requests;
};

/*
 * Loads a picture from resources, a local file, an image provider or the web, and paints it inside
 * a rounded clip. A new source leads to load(), which drops the previous request and picture and
 * then picks a path by scheme. The paths that try for a picture end in setImage(), where a null
 * image means Error and any other means Ready. Web addresses alone pass through Loading, since the
 * rest finish inside load().
 */
#include "theme/RoundedImage.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>
#include <QQuickImageProvider>

RoundedImage::RoundedImage(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

RoundedImage::~RoundedImage() {
    if (m_reply)
        m_reply->abort();
}

void RoundedImage::setSource(const QUrl& source) {
    if (source == m_source)
        return;
    m_source = source;
    Q_EMIT sourceChanged();
    // While QML is still creating the item, the address is only stored; componentComplete() then
    // does the first load.
    if (isComponentComplete())
        load();
}

void RoundedImage::setRadius(qreal radius) {
    if (qFuzzyCompare(radius, m_radius))
        return;
    m_radius = radius;
    Q_EMIT radiusChanged();
    update();
}

void RoundedImage::componentComplete() {
    QQuickPaintedItem::componentComplete();
    load();
}

void RoundedImage::setStatus(Status status) {
    if (status == m_status)
        return;
    m_status = status;
    Q_EMIT statusChanged();
}

void RoundedImage::setImage(const QImage& image) {
    m_image = image;
    setStatus(image.isNull() ? Error : Ready);
    update();
}

void RoundedImage::load() {
    if (m_reply) {
        m_reply->abort();
        m_reply = nullptr;
    }
    // The old picture goes first, so it is not painted under the new address while a download
    // runs.
    m_image = QImage();
    update();
    if (m_source.isEmpty()) {
        setStatus(Null);
        return;
    }
    const QString scheme = m_source.scheme();
    if (scheme == QLatin1String("qrc") || scheme == QLatin1String("file")) {
        // Qt opens resources by a colon path: "qrc:/assets/images/logo.png" becomes
        // ":/assets/images/logo.png".
        const QString path =
            scheme == QLatin1String("qrc") ? QLatin1Char(':') + m_source.path() : m_source.toLocalFile();
        QFile file(path);
        setImage(file.open(QIODevice::ReadOnly) ? QImage::fromData(file.read(kMaxBytes)) : QImage());
        return;
    }
    if (scheme == QLatin1String("image")) {
        QQmlEngine* engine = qmlEngine(this);
        auto* provider =
            engine ? dynamic_cast<QQuickImageProvider*>(engine->imageProvider(m_source.host())) : nullptr;
        if (!provider) {
            setImage(QImage());
            return;
        }
        QSize size;
        setImage(provider->requestImage(m_source.path().mid(1), &size, QSize()));
        return;
    }
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        QQmlEngine* engine = qmlEngine(this);
        QNetworkAccessManager* nam = engine ? engine->networkAccessManager() : nullptr;
        if (!nam) {
            setImage(QImage());
            return;
        }
        setStatus(Loading);
        QNetworkRequest request(m_source);
        // Redirects are followed, but not from https down to http.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::NoLessSafeRedirectPolicy);
        QNetworkReply* reply = nam->get(request);
        m_reply = reply;
        // The size is checked as data arrives, not from an announced length; aborting ends the
        // reply with an error, so the status becomes Error.
        connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
            if (received > kMaxBytes)
                reply->abort();
        });
        connect(reply, &QNetworkReply::finished, this, [this, reply] {
            reply->deleteLater();
            // A reply that is no longer the current one must not replace the picture of a newer
            // source.
            if (reply != m_reply)
                return;
            m_reply = nullptr;
            setImage(reply->error() == QNetworkReply::NoError ? QImage::fromData(reply->readAll())
                                                              : QImage());
        });
        return;
    }
    setImage(QImage());
}

void RoundedImage::paint(QPainter* painter) {
    if (m_image.isNull())
        return;
    const QRectF bounds(0, 0, width(), height());
    QSizeF size = m_image.size();
    // Fits the whole picture without distortion: 200x100 in a 50x50 item is drawn 50x25, starting
    // at y 12.5.
    size.scale(bounds.size(), Qt::KeepAspectRatio);
    QRectF target(QPointF(0, 0), size);
    target.moveCenter(bounds.center());
    painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(bounds, m_radius, m_radius);
    painter->setClipPath(clip);
    painter->drawImage(target, m_image);
}

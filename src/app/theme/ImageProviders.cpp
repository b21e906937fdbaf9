/*
 * Draws the images QML requests by id: tinted icons, soft shadows of rounded boxes, and logos.
 * Icons and shadows are made afresh from the id and size, while a logo must first be handed to
 * store(), whose returned key is then its id. Logo bytes sit in one table shared by the whole
 * process and guarded by a mutex, since QML may request images from a loading thread.
 * addImageProviders() makes the three available to an engine.
 */
#include "theme/ImageProviders.h"

#include <QCryptographicHash>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>
#include <QSvgRenderer>

#include <cmath>

namespace {

QMutex& logoMutex() {
    static QMutex mutex;
    return mutex;
}

// Hold logoMutex() for every access to this table.
QHash<QString, QByteArray>& logoBytes() {
    static QHash<QString, QByteArray> bytes;
    return bytes;
}

// One horizontal and one vertical box-blur pass over the alpha channel.
void boxBlur(QImage& image, int radius) {
    if (radius < 1)
        return;
    const int w = image.width(), h = image.height();
    // Results are collected here and written back only once the line is finished, because the
    // sliding sum still reads the old alpha of pixels already passed.
    std::vector<int> line(std::max(w, h));
    auto pass = [&](bool horizontal) {
        const int outer = horizontal ? h : w, inner = horizontal ? w : h;
        for (int o = 0; o < outer; ++o) {
            auto alphaAt = [&](int i) -> int {
                // Beyond either end the edge pixel repeats, so each average has the full 2 *
                // radius + 1 samples.
                i = std::clamp(i, 0, inner - 1);
                const QRgb* px = horizontal ? reinterpret_cast<const QRgb*>(image.constScanLine(o)) + i
                                            : reinterpret_cast<const QRgb*>(image.constScanLine(i)) + o;
                return qAlpha(*px);
            };
            int sum = 0;
            for (int i = -radius; i <= radius; ++i)
                sum += alphaAt(i);
            for (int i = 0; i < inner; ++i) {
                line[i] = sum / (2 * radius + 1);
                // Slides the window by one pixel instead of summing it again. With radius 2 at
                // pixel 0 it covers -2 to 2, then gains pixel 3 and loses -2.
                sum += alphaAt(i + radius + 1) - alphaAt(i - radius);
            }
            for (int i = 0; i < inner; ++i) {
                QRgb* px = horizontal ? reinterpret_cast<QRgb*>(image.scanLine(o)) + i
                                      : reinterpret_cast<QRgb*>(image.scanLine(i)) + o;
                *px = qRgba(0, 0, 0, line[i]);
            }
        }
    };
    pass(true);
    pass(false);
}

} // namespace

QImage IconImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
    // The last slash separates the colour, so a name may contain slashes: "nav/home/ff0000" is the
    // icon "nav/home" in red.
    const qsizetype slash = id.lastIndexOf(QLatin1Char('/'));
    const QString name = slash < 0 ? id : id.left(slash);
    const QColor color = slash < 0 ? QColor(Qt::black) : QColor(QLatin1Char('#') + id.mid(slash + 1));
    const QSize target = requestedSize.isValid() && !requestedSize.isEmpty() ? requestedSize : QSize(24, 24);
    if (size)
        *size = target;

    QImage image(target, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer svg(QStringLiteral(":/qt/qml/Sanvira/theme/icons/%1.svg").arg(name));
    // An unknown icon gives a transparent image of the requested size, not a null one.
    if (!svg.isValid())
        return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter);
    // SourceIn keeps the drawing's coverage and replaces its colours, so the icon's own colours
    // never show.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color.isValid() ? color : QColor(Qt::black));
    return image;
}

QImage ShadowImageProvider::requestImage(const QString& id, QSize* size, const QSize&) {
    const QStringList parts = id.split(QLatin1Char('/'));
    // Missing or non-numeric parts read as 0, which gives square corners and, after clamping, a
    // blur of 1.
    const int radius = std::clamp(parts.value(0).toInt(), 0, 64);
    const int blur = std::clamp(parts.value(1).toInt(), 1, 64);
    // A box with room for the corners and for the blur to reach full strength in the middle,
    // grown by the blur's reach on every side. Items stretch only the middle two pixels.
    const int margin = spread(blur);
    // Radius 8 and blur 12 give 42: 20 pixels on each side and the two that stretch.
    const int box = 2 * (radius + blur) + 2;
    QImage image(box + 2 * margin, box + 2 * margin, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        // The block ends the painter before boxBlur() works on the pixels directly.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(margin, margin, box, box), radius, radius);
        painter.fillPath(path, Qt::black);
    }
    // Three box passes approximate a Gaussian; this radius gives the sigma of a blur radius
    // (sigma = 0.577 · blur + 0.5).
    const int boxRadius = std::max(1, int(std::lround(blur * 0.57)));
    // Blur 12 gives a box radius of 7, so three rounds spread the edge by up to 21 pixels.
    for (int i = 0; i < 3; ++i)
        boxBlur(image, boxRadius);
    if (size)
        *size = image.size();
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage LogoImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
    QByteArray bytes;
    {
        // The lock covers only the lookup; decoding and scaling run outside it.
        QMutexLocker lock(&logoMutex());
        bytes = logoBytes().value(id);
    }
    // An unknown id yields no bytes and so a null image.
    QImage image = QImage::fromData(bytes);
    // The proportions are kept: a 200 by 100 logo requested at 64 by 64 comes out 64 by 32.
    if (!image.isNull() && requestedSize.isValid() && !requestedSize.isEmpty())
        image = image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (size)
        *size = image.size();
    return image;
}

QString LogoImageProvider::store(const QByteArray& bytes) {
    // The key comes from the content, so storing the same bytes twice leaves one entry, and a
    // changed logo gets a new id.
    const QString key =
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
    QMutexLocker lock(&logoMutex());
    logoBytes().insert(key, bytes);
    return key;
}

void addImageProviders(QQmlEngine& engine) {
    // The engine takes ownership of the providers and deletes them.
    engine.addImageProvider(QStringLiteral("icon"), new IconImageProvider);
    engine.addImageProvider(QStringLiteral("shadow"), new ShadowImageProvider);
    engine.addImageProvider(QStringLiteral("logo"), new LogoImageProvider);
}

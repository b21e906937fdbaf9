#pragma once

#include <QByteArray>
#include <QQuickImageProvider>
#include <QString>

class QQmlEngine;

// "image://icon/<name>/<colour>": an icon of theme/icons drawn at the requested size in one colour
// (hex, "rrggbb" or "aarrggbb"). The SVGs are drawn in black and recoloured, so one file serves
// every colour and the software renderer needs no effects.
class IconImageProvider : public QQuickImageProvider {
public:
    IconImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

// "image://shadow/<radius>/<blur>": a blurred black rounded rectangle for a BorderImage, the soft
// shadow of cards and panels (opacity is applied by the item).
class ShadowImageProvider : public QQuickImageProvider {
public:
    ShadowImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
    // How far the shadow image reaches beyond the box on every side, and the border of the
    // BorderImage that draws it (the part that is not stretched).
    static int spread(int blur) { return 2 * blur; }
    static int border(int radius, int blur) { return spread(blur) + radius + blur; }
};

// "image://logo/<key>": logo bytes decoded from a data URI (registered by LogoSource). An unknown
// key or bytes that are no image give an error, so the logo shows its placeholder.
class LogoImageProvider : public QQuickImageProvider {
public:
    LogoImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    // Keeps the bytes and answers the key to load them with.
    static QString store(const QByteArray& bytes);
};

// Registers the providers above with an engine.
void addImageProviders(QQmlEngine& engine);

#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// Which picture a logo shows, from the clinic's logoUrl and logoData (either may be empty):
//   1. the bytes of logoData, or of logoUrl when logoData is empty, when that text is a logo data URI
//      that decodes;
//   2. the image at logoUrl (trimmed) when it is not blank and not a data URI;
//   3. the product logo.
// A picture that then fails to load shows the placeholder icon (AppLogo does that).
class LogoSource : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString logoUrl READ logoUrl WRITE setLogoUrl NOTIFY changed)
    Q_PROPERTY(QString logoData READ logoData WRITE setLogoData NOTIFY changed)
    Q_PROPERTY(QUrl source READ source NOTIFY changed)
    Q_PROPERTY(QString kind READ kind NOTIFY changed)

public:
    static inline const QUrl kProductLogo = QUrl(QStringLiteral("qrc:/assets/images/logo.png"));

    struct Choice {
        QString kind; // "data", "url", "asset", or "none" (an address we do not fetch)
        QUrl source;
    };
    static Choice choose(const QString& logoUrl, const QString& logoData);

    using QObject::QObject;

    QString logoUrl() const { return m_logoUrl; }
    QString logoData() const { return m_logoData; }
    void setLogoUrl(const QString& value);
    void setLogoData(const QString& value);
    QUrl source() const { return m_choice.source; }
    QString kind() const { return m_choice.kind; }

Q_SIGNALS:
    void changed();

private:
    void update();

    QString m_logoUrl;
    QString m_logoData;
    Choice m_choice = choose({}, {});
};

#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The status chip's label and status code (one of the seven) for any stored code, for QML
// (AppointmentStatusChip); the theme gives the code its colour.
class AppointmentStatusStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static QString label(const QString& code);
    Q_INVOKABLE static QString codeOf(const QString& code);
};

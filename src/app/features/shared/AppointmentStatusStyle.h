#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The status chip's label and colours by status code, for QML (AppointmentStatusChip).
class AppointmentStatusStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static QString label(const QString& code);
    Q_INVOKABLE static QString color(const QString& code);
    Q_INVOKABLE static QString fill(const QString& code);
    Q_INVOKABLE static QString border(const QString& code);
};

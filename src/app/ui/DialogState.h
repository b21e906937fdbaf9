#pragma once

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// Base of the state objects behind dialogs, sheets and pages: the component binds to it, and
// finish() closes the component with its answer (the Ui resolves with it).
class DialogState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Dialog states are created by the screens that open them")

public:
    using QObject::QObject;

    Q_INVOKABLE void finish(const QVariant& answer = {}) {
        if (m_finished)
            return;
        m_finished = true;
        m_answer = answer;
        Q_EMIT finished(answer);
    }
    bool isFinished() const { return m_finished; }
    const QVariant& answer() const { return m_answer; }

Q_SIGNALS:
    void finished(const QVariant& answer);

private:
    bool m_finished = false;
    QVariant m_answer;
};

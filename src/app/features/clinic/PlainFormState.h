#pragma once

#include "ui/Assign.h"
#include "ui/DialogState.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

// A dialog of texts that only the backend checks: "submit" answers true and "cancel" false (the
// opener then reads the payload), and every field typed says `changed`.
class PlainFormState : public DialogState {
    Q_OBJECT
    QML_ANONYMOUS

public:
    using DialogState::DialogState;

    Q_INVOKABLE void submit() { finish(true); }
    Q_INVOKABLE void cancel() { finish(false); }

Q_SIGNALS:
    void changed();

protected:
    void setField(QString& field, const QString& value) {
        if (assign(field, value))
            Q_EMIT changed();
    }
};

#pragma once

#include <QObject>
#include <QVariantMap>

// The object the editor's page code talks to: it reports the caret's state after every move or edit.
class HtmlEditorBridge : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

public slots:
    void report(const QVariantMap &state) { emit reported(state); }

signals:
    void reported(const QVariantMap &state);
};

#pragma once

#include <QObject>

#include <memory>

class ScriptEngine;

// Answers a window's close query with a script routine: the routine gets the window and the CanClose
// flag by reference. One dispatcher per window, child of the window, named "TatFormsDispatcher". When the
// engine is gone (its list window recompiled or closed), the window closes as if nothing were hooked.
class TatFormsDispatcher : public QObject {
    Q_OBJECT
public:
    TatFormsDispatcher(ScriptEngine *engine, QObject *window);

    // Hooks the window's close query to routine; an empty routine unhooks it.
    static void Assign(ScriptEngine *engine, QObject *window, const QString &routine);
    void DispatchCloseQuery(QObject *Sender, bool &CanClose);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::weak_ptr<ScriptEngine *> m_engine;
    QString m_routine;
};

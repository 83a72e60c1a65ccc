#pragma once

#include <QObject>
#include <QPointer>

class ScriptEngine;

// Answers a window's close query with a script routine: the routine gets the window and the CanClose
// flag by reference. One dispatcher per window, child of the window, named "TatFormsDispatcher".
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
    ScriptEngine *m_engine;
    QString m_routine;
};

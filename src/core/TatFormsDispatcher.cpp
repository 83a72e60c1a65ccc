/*
 * Hooks a script routine into a window's Close event through an event filter installed on the
 * window, which is also the dispatcher's parent, so the dispatcher is freed with it. Assign
 * creates, rebinds or deletes the one dispatcher per window. The engine is held only weakly, so
 * once it is gone the close goes ahead untouched.
 */
#include "TatFormsDispatcher.h"

#include "ScriptEngine.h"
#include "UnitDataModuleMain.h"

#include <QEvent>

TatFormsDispatcher::TatFormsDispatcher(ScriptEngine *engine, QObject *window) : QObject(window), m_engine(engine->handle())
{
    setObjectName(QStringLiteral("TatFormsDispatcher"));
    window->installEventFilter(this);
}

void TatFormsDispatcher::Assign(ScriptEngine *engine, QObject *window, const QString &routine)
{
    // Only a direct child with this name counts, so a dispatcher belonging to a child window is
    // not reused.
    auto *dispatcher = window->findChild<TatFormsDispatcher *>(QStringLiteral("TatFormsDispatcher"), Qt::FindDirectChildrenOnly);
    if (routine.isEmpty()) {
        delete dispatcher;
        return;
    }
    if (!dispatcher)
        dispatcher = new TatFormsDispatcher(engine, window);
    dispatcher->m_engine = engine->handle();
    dispatcher->m_routine = routine;
}

void TatFormsDispatcher::DispatchCloseQuery(QObject *Sender, bool &CanClose)
{
    const std::shared_ptr<ScriptEngine *> engine = m_engine.lock();
    if (!engine || m_routine.isEmpty())
        return;
    // CanClose travels as the second argument; the routine may change it, and the list is read
    // back after the call.
    QList<ScriptValue> args{ScriptValue(Sender), ScriptValue(CanClose)};
    (*engine)->callWithVarArgs(m_routine, args);
    CanClose = args.at(1).toBool();
}

bool TatFormsDispatcher::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Close && watched == parent()) {
        bool canClose = true;
        // An error of the script must not leave the event loop: it is shown and the window closes.
        try {
            DispatchCloseQuery(watched, canClose);
        } catch (const std::exception &error) {
            canClose = true;
            if (DataModuleMain)
                DataModuleMain->ShowMessage(QString::fromUtf8(error.what()));
        }
        if (!canClose) {
            event->ignore();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

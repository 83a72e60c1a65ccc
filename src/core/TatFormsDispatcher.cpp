#include "TatFormsDispatcher.h"

#include "ScriptEngine.h"

#include <QCloseEvent>

TatFormsDispatcher::TatFormsDispatcher(ScriptEngine *engine, QObject *window) : QObject(window), m_engine(engine)
{
    setObjectName(QStringLiteral("TatFormsDispatcher"));
    window->installEventFilter(this);
}

void TatFormsDispatcher::Assign(ScriptEngine *engine, QObject *window, const QString &routine)
{
    auto *dispatcher = window->findChild<TatFormsDispatcher *>(QStringLiteral("TatFormsDispatcher"), Qt::FindDirectChildrenOnly);
    if (routine.isEmpty()) {
        delete dispatcher;
        return;
    }
    if (!dispatcher)
        dispatcher = new TatFormsDispatcher(engine, window);
    dispatcher->m_engine = engine;
    dispatcher->m_routine = routine;
}

void TatFormsDispatcher::DispatchCloseQuery(QObject *Sender, bool &CanClose)
{
    if (!m_engine || m_routine.isEmpty())
        return;
    QList<ScriptValue> args{ScriptValue(Sender), ScriptValue(CanClose)};
    m_engine->callWithVarArgs(m_routine, args);
    CanClose = args.at(1).toBool();
}

bool TatFormsDispatcher::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Close && watched == parent()) {
        bool canClose = true;
        DispatchCloseQuery(watched, canClose);
        if (!canClose) {
            event->ignore();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

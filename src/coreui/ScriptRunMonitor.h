#pragma once

#include "LocalEditScope.h"
#include "RestrictedSqlScope.h"

#include <QPointer>

#include <memory>

class QDialog;
class ScriptEngine;

// Watches one run of a script for the user: the SQL the script runs on the local cache is restricted
// (RestrictedSqlScope), reaches the run's budget and notes what it writes as local edits (LocalEditScope),
// and once the run has lasted a second a modal window says so and offers "Detener", which stops it with
// the engine's "Script detenido" error. While that window shows, the run lets the application handle its
// events between two statements.
class ScriptRunMonitor {
public:
    explicit ScriptRunMonitor(const std::weak_ptr<ScriptEngine *> &engine);
    // Makes every outermost run of the engine watched by a monitor of its own (the engine's run guard and
    // progress hook).
    static void watch(ScriptEngine &engine);
    ~ScriptRunMonitor();
    ScriptRunMonitor(const ScriptRunMonitor &) = delete;
    ScriptRunMonitor &operator=(const ScriptRunMonitor &) = delete;

    // From the engine's progress hook.
    void progress(qint64 elapsedMsecs);

    static constexpr qint64 kShowAfterMsecs = 1000;

private:
    void stop();

    std::weak_ptr<ScriptEngine *> m_engine;
    RestrictedSqlScope m_sql;
    LocalEditScope m_edits;
    QPointer<QDialog> m_dialog;
};

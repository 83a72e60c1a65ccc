#pragma once

#include <QObject>
#include <QVariant>

#include <memory>

class ScriptEngine;

// One script engine for one list window, with everything scripts see besides the window's own objects:
// the script-visible classes, six constants, the data module's queries and tables, the list window
// classes and the data module's script functions.
// Every run (ExecScript, a close query answered by the script, the main block run when compiling) has a
// budget of kRunBudgetMsecs and can be stopped by the user from the window that shows after a second
// (ScriptRunMonitor); both end it with ScriptStoppedError ("Script detenido"). SQL the script runs on the
// local cache is restricted meanwhile (RestrictedSqlScope). ShowMessage and MsgBox show a plain message
// box; Format and FormatFloat write the Spanish separators.
class TQScript {
public:
    static constexpr qint64 kRunBudgetMsecs = 120000;

    TQScript();
    ~TQScript();
    TQScript(const TQScript &) = delete;
    TQScript &operator=(const TQScript &) = delete;

    ScriptEngine *FS() const { return m_engine.get(); }

    void AddObject(const QString &sName, QObject *pObject);
    // Offered for scripts' variables; the engine declares variables from the script itself.
    void AddVariable(const QString &sName, QVariant &vValue);
    void ClearScript();
    // Compiles; a syntax error raises ScriptCompileError. The dialect is the one the text is written in
    // (ScriptDialectChooser).
    bool CompileScript(const QString &sScript);
    // Runs the main block (empty name, answers 0) or the routine, with sField as its one argument
    // when it is not empty.
    QVariant ExecScript(const QString &sFunction, const QString &sField);
    // True while a run is under way: the owner must not destroy the wrapper from an event handled during
    // the run (the run would stop with "Script detenido").
    bool IsRunning() const;

private:
    std::unique_ptr<ScriptEngine> m_engine;
};

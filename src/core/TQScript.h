#pragma once

#include <QObject>
#include <QVariant>

#include <memory>

class ScriptEngine;

// One script engine for one list window, with everything scripts see besides the window's own objects:
// the script-visible classes, six constants, the data module's queries and tables, the list window
// classes and the data module's script functions.
class TQScript {
public:
    TQScript();
    ~TQScript();
    TQScript(const TQScript &) = delete;
    TQScript &operator=(const TQScript &) = delete;

    ScriptEngine *FS() const { return m_engine.get(); }

    void AddObject(const QString &sName, QObject *pObject);
    // Offered for scripts' variables; the engine declares variables from the script itself.
    void AddVariable(const QString &sName, QVariant &vValue);
    void ClearScript();
    // Compiles; a syntax error raises ScriptCompileError. The Basic dialect is used when the text is
    // made of Sub/Function blocks, the Pascal dialect otherwise.
    bool CompileScript(const QString &sScript);
    // Runs the main block (empty name, answers 0) or the routine, with sField as its one argument
    // when it is not empty.
    QVariant ExecScript(const QString &sFunction, const QString &sField);

private:
    std::unique_ptr<ScriptEngine> m_engine;
};

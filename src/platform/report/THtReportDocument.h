#pragma once

#include "THtTemplateCompiler.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class ScriptEngine;
class ScriptValue;
class THtFireDacAdapter;

// A report template (see THtTemplateCompiler for its tags) run on the script engine's Pascal dialect.
// Templates see the objects registered here by name (datasets read as Name.Field), and these routines:
//   Echo(v), EchoRaw(v)     write a value, escaped or as it is
//   Html(v)                 the value's text, escaped
//   Fmt(v, format)          the value's text under a display format: a name given to SetDisplayFormat or a
//                           pattern ("#,##0.00", "dd/mm/yyyy"); an empty format gives the plain text
//   Sql(text [, params])    the rows of a read-only statement on the adapter's database, as a THtSqlCursor
//                           (read as Cursor.Column); params: an array for "?" parameters, or a dataset whose
//                           fields give ":name" ones
//   Fetch(rows)             steps through a cursor or a dataset: the first call goes to its first row, later
//                           ones to the next; false past the last row (the next call starts again)
//   Chart(kind [, title])   a THtChart ("bar", "line" or "pie")
// Values are written escaped unless written raw. Errors carry the template's line.
// Templates are data: every Render has a budget of steps, of time and of memory (the engine's) and can be
// stopped (the engine's requestStop), each ending it with an error that says so; its SQL runs restricted
// (RestrictedSqlScope) and the same budget interrupts a long statement; a page may not grow beyond
// MaxOutputChars.
class THtReportDocument : public QObject {
    Q_OBJECT
public:
    explicit THtReportDocument(QObject *parent = nullptr);
    ~THtReportDocument() override;

    void setAdapter(THtFireDacAdapter *adapter) { m_adapter = adapter; }
    // Makes a display format known to Fmt and to charts by name (compared without regard to case).
    void SetDisplayFormat(const QString &name, const QString &pattern);
    // The object is seen by templates under name; the document does not own it. Register before Parse.
    void RegisterScriptObject(const QString &name, QObject *object);
    // Steps that one Render may take before it stops with an error; 0 for no limit.
    void setInstructionLimit(qint64 steps);
    // Milliseconds that one Render may take before it stops with an error; 0 for no limit.
    void setTimeLimit(qint64 msecs);
    // For a host that watches the runs: a run guard of its own replaces the one that restricts SQL, and
    // must restrict it likewise.
    ScriptEngine &Engine() const { return *m_engine; }

    static constexpr qint64 DefaultTimeLimitMsecs = 120000;
    static constexpr qsizetype MaxOutputChars = 64 * 1024 * 1024;

    // Takes a template; throws THtReportError when it cannot be parsed.
    void Parse(const QString &text);
    // The template's HTML; throws THtReportError when it fails (or nothing was parsed).
    QString Render();

private:
    void defineRoutines();
    void compile();
    QString formatPattern(const QString &nameOrPattern) const;
    void echo(const ScriptValue &value, bool escape);
    void appendLiteral(int index);
    void checkOutputSize() const;
    QObject *sql(const QString &text, const ScriptValue *params);
    bool fetch(QObject *rows);
    [[noreturn]] void fail(int programLine, const QString &message, bool parsing) const;

    std::unique_ptr<ScriptEngine> m_engine;
    QPointer<THtFireDacAdapter> m_adapter;
    QHash<QString, QString> m_formats;
    THtCompiledTemplate m_template;
    bool m_parsed = false;
    bool m_used = false;   // the compiled program has run; globals are fresh only after compiling again
    QString m_output;
    qsizetype m_lastSize = 0;
    std::unique_ptr<QObject> m_scope;   // objects made during one Render
    QHash<QObject *, bool> m_fetching;
};

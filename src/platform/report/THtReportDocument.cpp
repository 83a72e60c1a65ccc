/*
 * Runs a compiled report template on the script engine and gathers the HTML it writes. The
 * constructor sets the budgets, a run guard that places each run under RestrictedSqlScope, the
 * classes templates may use and the routines the compiled program calls. Parse compiles the
 * template. Render compiles again when the program has already run, runs it, and turns script
 * errors into THtReportError at the template's line. Objects made during a run, cursors included,
 * are parented to m_scope, which is replaced when each Render ends, and the Fetch state is cleared
 * with it.
 */
#include "THtReportDocument.h"

#include "RestrictedSqlScope.h"
#include "ScriptCompileError.h"
#include "ScriptEngine.h"
#include "ScriptRuntimeError.h"
#include "ScriptStoppedError.h"
#include "TDataSet.h"
#include "TField.h"
#include "TFields.h"
#include "THtChart.h"
#include "THtFireDacAdapter.h"
#include "THtReportError.h"
#include "THtSqlCursor.h"
#include "THtValueText.h"

#include <QScopeGuard>

#include <utility>

namespace {
// Steps allowed per Render until setInstructionLimit changes it.
constexpr qint64 DefaultInstructionLimit = 200'000'000;
const QString StoppedMessage = QStringLiteral("El informe se ha detenido antes de terminar: %1");

// Unwraps a script value to a TDataSet. Any other value, null included, stops the run with a
// script runtime error, so each routine that needs a dataset fails with the same message.
TDataSet *dataSetOf(const ScriptValue &value)
{
    auto *dataSet = qobject_cast<TDataSet *>(value.toObject());
    if (!dataSet)
        throw ScriptRuntimeError(QStringLiteral("Se esperaba un conjunto de datos"));
    return dataSet;
}

// Member resolver for Name.Member reads. A cursor finds the column through indexOf, trying an
// exact match first and then one without regard to case. A dataset resolves through FindField.
// Returning false means the member was not found here.
bool readColumn(QObject *object, const QString &member, ScriptValue &result)
{
    if (auto *cursor = qobject_cast<THtSqlCursor *>(object)) {
        const int index = cursor->indexOf(member);
        if (index < 0)
            return false;
        result = cursor->valueAt(index);
        return true;
    }
    const auto *dataSet = qobject_cast<TDataSet *>(object);
    // An inactive dataset gives no field, so its members are not resolved here.
    const TField *field = dataSet && dataSet->Active() ? dataSet->FindField(member) : nullptr;
    if (!field)
        return false;
    result = THtValueText::fieldValue(field);
    return true;
}
}

THtReportDocument::THtReportDocument(QObject *parent)
    : QObject(parent), m_engine(std::make_unique<ScriptEngine>()), m_scope(std::make_unique<QObject>())
{
    m_engine->setInstructionLimit(DefaultInstructionLimit);
    m_engine->setTimeLimit(DefaultTimeLimitMsecs);
    // The guard captures the engine's weak handle rather than this. Each run gets a
    // RestrictedSqlScope whose callback asks the engine's checkpoint, which lets the step and time
    // budget interrupt a long statement; once the engine is gone the callback gives true.
    m_engine->setRunGuard([handle = m_engine->handle()]() -> std::shared_ptr<void> {
        return std::make_shared<RestrictedSqlScope>([handle] {
            const std::shared_ptr<ScriptEngine *> alive = handle.lock();
            return !alive || (*alive)->checkpoint();
        });
    });
    // Registers the metaobjects of the types that datasets, Sql and Chart hand to templates.
    for (const QMetaObject *meta : {&TDataSet::staticMetaObject, &TFields::staticMetaObject, &TField::staticMetaObject,
                                    &THtSqlCursor::staticMetaObject, &THtChart::staticMetaObject})
        m_engine->registerClass(meta, false);
    m_engine->setMemberResolver(readColumn);
    defineRoutines();
}

THtReportDocument::~THtReportDocument() = default;

void THtReportDocument::defineRoutines()
{
    using Type = ScriptValue::Type;
    // __Text, __TextEcho and __TextEchoRaw are the calls THtTemplateCompiler writes for literal
    // HTML; their first argument is an index into m_template.literals.
    m_engine->defineFunction(QStringLiteral("__Text"), 1, false, Type::Empty, [this](QList<ScriptValue> &args) {
        appendLiteral(int(args.at(0).toInt()));
        return ScriptValue();
    });
    m_engine->defineFunction(QStringLiteral("Echo"), 1, false, Type::Empty, [this](QList<ScriptValue> &args) {
        echo(args.at(0), true);
        return ScriptValue();
    });
    m_engine->defineFunction(QStringLiteral("EchoRaw"), 1, false, Type::Empty, [this](QList<ScriptValue> &args) {
        echo(args.at(0), false);
        return ScriptValue();
    });
    // Writes a literal and then an escaped value in a single statement, which is how the compiler
    // emits HTML followed by an echo tag.
    m_engine->defineFunction(QStringLiteral("__TextEcho"), 2, false, Type::Empty, [this](QList<ScriptValue> &args) {
        appendLiteral(int(args.at(0).toInt()));
        echo(args.at(1), true);
        return ScriptValue();
    });
    m_engine->defineFunction(QStringLiteral("__TextEchoRaw"), 2, false, Type::Empty, [this](QList<ScriptValue> &args) {
        appendLiteral(int(args.at(0).toInt()));
        echo(args.at(1), false);
        return ScriptValue();
    });
    m_engine->defineFunction(QStringLiteral("Html"), 1, false, Type::Text, [this](QList<ScriptValue> &args) {
        return ScriptValue(THtValueText::escaped(THtValueText::plain(args.at(0))));
    });
    m_engine->defineFunction(QStringLiteral("Fmt"), 2, false, Type::Text, [this](QList<ScriptValue> &args) {
        return ScriptValue(THtValueText::formatted(args.at(0), formatPattern(args.at(1).toText())));
    });
    m_engine->defineFunction(QStringLiteral("Sql"), 2, true, Type::Object, [this](QList<ScriptValue> &args) {
        // The optional second argument is passed only when the script gave it; the cursor comes
        // back as a plain object value.
        return ScriptValue(static_cast<QObject *>(sql(args.at(0).toText(), args.size() > 1 ? &args.at(1) : nullptr)));
    });
    m_engine->defineFunction(QStringLiteral("Fetch"), 1, false, Type::Boolean, [this](QList<ScriptValue> &args) {
        return ScriptValue(fetch(args.at(0).toObject()));
    });
    m_engine->defineFunction(QStringLiteral("Chart"), 2, true, Type::Object, [this](QList<ScriptValue> &args) {
        // The kind text is mapped by THtChart::kindOf, and an unknown kind stops the run. The
        // chart's formatter resolves format names through formatPattern, as Fmt does. The chart is
        // parented to m_scope, so it goes when the run ends.
        const std::optional<THtChart::Kind> kind = THtChart::kindOf(args.at(0).toText());
        if (!kind)
            throw ScriptRuntimeError(QStringLiteral("Tipo de gráfico desconocido: '%1' (bar, line o pie)").arg(args.at(0).toText()));
        auto *chart = new THtChart(
            *kind,
            [this](double value, const QString &format) {
                return THtValueText::formatted(ScriptValue(value), formatPattern(format));
            },
            m_scope.get());
        if (args.size() > 1)
            chart->setTitle(THtValueText::plain(args.at(1)));
        return ScriptValue(static_cast<QObject *>(chart));
    });
}

void THtReportDocument::SetDisplayFormat(const QString &name, const QString &pattern)
{
    // Names are lower-cased here and in formatPattern, so lookups ignore case; registering a name
    // again replaces its pattern.
    m_formats.insert(name.toLower(), pattern);
}

void THtReportDocument::RegisterScriptObject(const QString &name, QObject *object)
{
    m_engine->addObject(name, object);
}

void THtReportDocument::setInstructionLimit(qint64 steps)
{
    m_engine->setInstructionLimit(steps);
}

void THtReportDocument::setTimeLimit(qint64 msecs)
{
    m_engine->setTimeLimit(msecs);
}

QString THtReportDocument::formatPattern(const QString &nameOrPattern) const
{
    // A name that was never registered is used as the pattern itself. For example, Fmt(x, 'Money')
    // with Money registered uses its pattern, while Fmt(x, '#,##0.00') uses that text as given.
    return m_formats.value(nameOrPattern.toLower(), nameOrPattern);
}

void THtReportDocument::echo(const ScriptValue &value, bool escape)
{
    // A text value is used in place through textPtr; any other value is converted by
    // THtValueText::plain. The size check follows every write, so the run stops at the first write
    // that passes MaxOutputChars.
    const QString *text = value.textPtr();
    const QString converted = text ? QString() : THtValueText::plain(value);
    if (escape)
        THtValueText::appendEscaped(m_output, text ? *text : converted);
    else
        m_output += text ? *text : converted;
    checkOutputSize();
}

void THtReportDocument::appendLiteral(int index)
{
    // The routines that write the template's text are within reach of its code too.
    if (index < 0 || index >= m_template.literals.size())
        throw ScriptRuntimeError(QStringLiteral("El texto %1 no existe en la plantilla").arg(index));
    m_output += m_template.literals.at(index);
    checkOutputSize();
}

void THtReportDocument::checkOutputSize() const
{
    // The message gives the limit in units of 1024*1024 characters: 64*1024*1024 / (1024*1024) =
    // 64.
    if (m_output.size() > MaxOutputChars)
        throw ScriptRuntimeError(QStringLiteral("El informe es demasiado grande: pasa de %1 millones de caracteres")
                                     .arg(MaxOutputChars / (1024 * 1024)));
}

void THtReportDocument::fail(int programLine, const QString &message, bool parsing) const
{
    // Maps the engine's program line to a template line through the compiled line table; an
    // unknown line gives 0 and an empty source text.
    const int line = m_template.templateLine(programLine);
    throw THtReportError(parsing ? THtReportError::Parse : THtReportError::Render, message, line, m_template.templateText(line));
}

void THtReportDocument::Parse(const QString &text)
{
    // m_template is replaced before compiling, but m_parsed stays false if compile throws, so
    // Render refuses until a Parse succeeds.
    m_parsed = false;
    m_template = THtTemplateCompiler::compile(text);
    compile();
    m_parsed = true;
}

void THtReportDocument::compile()
{
    // A compile error becomes a Parse-stage THtReportError at the template's line; m_used is
    // cleared only after a successful compile.
    m_engine->setSource(m_template.program);
    try {
        m_engine->compile();
    } catch (const ScriptCompileError &error) {
        fail(error.line(), error.message(), true);
    }
    m_used = false;
}

QString THtReportDocument::Render()
{
    if (!m_parsed)
        throw THtReportError(THtReportError::Render, QStringLiteral("No hay ninguna plantilla que mostrar"), 0);
    // A program that has run once is compiled again so that its globals start fresh.
    if (m_used)
        compile();
    m_used = true;
    // Fetch state is keyed by object pointer. Clearing it before and after each run means a new
    // object that reuses an old address starts from its first row.
    m_fetching.clear();
    m_output = QString();
    // Reserves the size of the previous page, so that a report of similar size does not have to
    // regrow its buffer.
    m_output.reserve(m_lastSize);
    // Cursors hold the connection: what the template made goes as soon as it has run.
    const auto endRun = qScopeGuard([this] {
        m_scope = std::make_unique<QObject>();
        m_fetching.clear();
    });
    try {
        m_engine->runMain();
    } catch (const ScriptStoppedError &error) {
        // Output written before a failure is discarded; a stop with an empty reason gets a generic
        // one.
        m_output.clear();
        const QString reason = error.reason().isEmpty() ? QStringLiteral("tardaba demasiado o se ha pedido detenerlo") : error.reason();
        fail(error.line(), StoppedMessage.arg(reason), false);
    } catch (const ScriptRuntimeError &error) {
        m_output.clear();
        fail(error.line(), error.message(), false);
    }
    m_lastSize = m_output.size();
    // std::exchange hands the text back and leaves m_output empty, so no copy of the page stays in
    // the document between runs.
    return std::exchange(m_output, QString());
}

QObject *THtReportDocument::sql(const QString &text, const ScriptValue *params)
{
    if (!m_adapter)
        throw ScriptRuntimeError(QStringLiteral("El informe no tiene conexión con la base de datos"));
    QVariantList positional;
    QVariantMap named;
    // An array binds its items to "?" parameters in order. An object must be a dataset, whose
    // current field values become ":name" parameters under their field names. Any other value that
    // is not empty or null is a single positional parameter. For example, Sql('... where id = ?',
    // 7) binds 7 first.
    if (params && params->type() == ScriptValue::Type::Array) {
        for (const ScriptValue &value : params->toList())
            positional << value.toVariant();
    } else if (params && params->type() == ScriptValue::Type::Object) {
        const TDataSet *source = dataSetOf(*params);
        for (const TField *field : source->Fields()->list())
            named.insert(field->FieldName(), field->Value());
    } else if (params && !params->isEmpty() && !params->isNull()) {
        positional << params->toVariant();
    }
    // The cursor is parented to m_scope and is freed when the run ends.
    return m_adapter->OpenQuery(text, positional, named, m_scope.get());
}

bool THtReportDocument::fetch(QObject *rows)
{
    // operator[] inserts false for an object not seen yet, so the first call goes to First. Past
    // the last row started becomes false again, so the next call restarts. For a two-row cursor:
    // First gives true, Next gives true, Next gives false, and the following call goes to First
    // again.
    bool &started = m_fetching[rows];
    bool eof = true;
    if (auto *cursor = qobject_cast<THtSqlCursor *>(rows)) {
        started ? cursor->Next() : cursor->First();
        eof = cursor->Eof();
    } else {
        // Anything that is not a cursor must be a dataset; otherwise the run stops.
        TDataSet *dataSet = dataSetOf(ScriptValue(rows));
        started ? dataSet->Next() : dataSet->First();
        eof = dataSet->Eof();
    }
    started = !eof;
    return started;
}

/*
 * Sets up a script engine for list windows and forwards clear, compile and run calls to it. The
 * constructor fixes the run time limit and number separators, routes script messages to the data
 * module and puts a run monitor on the engine. It then exposes classes, constants, the data
 * module's query and table children and the registered list window classes, and finally lets the
 * data module add its own functions. A failed compile shows the source text as a message. A run
 * executes either the main block or one named routine.
 */
#include "TQScript.h"

#include "ScriptEngine.h"
#include "ScriptRunMonitor.h"
#include "TAutoIncField.h"
#include "TDataSet.h"
#include "TFDQuery.h"
#include "TFDTable.h"
#include "TField.h"
#include "TFields.h"
#include "TFormRegistry.h"
#include "TScriptForm.h"
#include "TStringList.h"
#include "TatFormsDispatcher.h"
#include "UnitDataModuleMain.h"


TQScript::TQScript() : m_engine(std::make_unique<ScriptEngine>())
{
    ScriptEngine *engine = m_engine.get();
    engine->setTimeLimit(kRunBudgetMsecs);
    engine->setFormatSettings({QLatin1Char(','), QLatin1Char('.')});
    engine->setMessageHook([](const QString &text) {
        if (DataModuleMain)
            DataModuleMain->ShowMessage(text);
    });
    ScriptRunMonitor::watch(*engine);
    engine->registerClass(&TScriptForm::staticMetaObject, true);
    for (const QMetaObject *meta : {&TDataSet::staticMetaObject, &TFields::staticMetaObject, &TField::staticMetaObject,
                                    &TStringList::staticMetaObject, &TAutoIncField::staticMetaObject})
        engine->registerClass(meta, false);
    engine->registerEventAdapter(QStringLiteral("OnCloseQuery"), [engine](QObject *window, const QString &routine) {
        TatFormsDispatcher::Assign(engine, window, routine);
    });

    engine->addConstant(QStringLiteral("loCaseInsensitive"), 1);
    engine->addConstant(QStringLiteral("loPartialKey"), 2);
    engine->addConstant(QStringLiteral("wsNormal"), 1);
    engine->addConstant(QStringLiteral("mrOk"), 1);
    engine->addConstant(QStringLiteral("mrCancel"), 2);
    engine->addConstant(QStringLiteral("ScreenCenter"), 4);

    TDataModuleMain *dm = DataModuleMain;
    if (dm) {
        // Queries are added before tables, each in the data module's child order; only exact class
        // names match, so subclasses are left out.
        for (const char *className : {"TFDQuery", "TFDTable"}) {
            for (QObject *child : dm->children()) {
                if (qstrcmp(child->metaObject()->className(), className) == 0)
                    engine->addComponent(child);
            }
        }
    }
    for (const QMetaObject *meta : TFormRegistry::RegisteredClasses()) {
        // Matches any class whose name contains that text, not only the exact name.
        if (QString::fromLatin1(meta->className()).contains(QLatin1String("TQDBFormList")))
            engine->registerClass(meta, true);
    }
    if (dm)
        dm->DefineScriptFunctions(*engine);
}

TQScript::~TQScript() = default;

void TQScript::AddObject(const QString &sName, QObject *pObject)
{
    m_engine->addObject(sName, pObject);
}

void TQScript::AddVariable(const QString &, QVariant &)
{
}

void TQScript::ClearScript()
{
    m_engine->clear();
}

bool TQScript::CompileScript(const QString &sScript)
{
    m_engine->setSource(sScript);
    m_engine->compileAnyDialect();
    if (!m_engine->isCompiled()) {
        if (DataModuleMain)
            DataModuleMain->ShowMessage(sScript);
        return false;
    }
    return true;
}

QVariant TQScript::ExecScript(const QString &sFunction, const QString &sField)
{
    if (sFunction.isEmpty()) {
        m_engine->runMain();
        // The main block's own result is dropped, so callers always get 0.
        return 0;
    }
    // An empty sField calls the routine with no arguments rather than with an empty string.
    const QList<ScriptValue> args = sField.isEmpty() ? QList<ScriptValue>{} : QList<ScriptValue>{ScriptValue(sField)};
    return m_engine->call(sFunction, args).toVariant();
}

bool TQScript::IsRunning() const
{
    return m_engine->isRunning();
}

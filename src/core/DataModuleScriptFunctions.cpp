// The data module's functions offered to scripts.
#include "UnitDataModuleMain.h"

#include "DataModuleUi.h"
#include "ScriptEngine.h"
#include "ScriptTextFunctions.h"
#include "TDataSet.h"
#include "TField.h"

#include <stdexcept>

// Registers eight script functions by name, argument count and result type. Each is bound through
// method, so a script call runs the member on this data module.
void TDataModuleMain::DefineScriptFunctions(ScriptEngine &engine)
{
    using Type = ScriptValue::Type;
    // Wraps a member function pointer in a callable that keeps this and the pointer, the form
    // defineFunction takes.
    const auto method = [this](ScriptValue (TDataModuleMain::*call)(QList<ScriptValue> &)) {
        return [this, call](QList<ScriptValue> &args) { return (this->*call)(args); };
    };
    engine.defineFunction(QStringLiteral("DaysInMonth"), 1, true, Type::Integer, method(&TDataModuleMain::qDaysInMonthCall));
    engine.defineFunction(QStringLiteral("qRound"), 2, true, Type::Float, method(&TDataModuleMain::qRoundCall));
    engine.defineFunction(QStringLiteral("qReplace"), 3, true, Type::Text, method(&TDataModuleMain::qReplaceCall));
    engine.defineFunction(QStringLiteral("qLocalize"), 1, true, Type::Text, method(&TDataModuleMain::qLocalizeCall));
    engine.defineFunction(QStringLiteral("qMsg"), 3, true, Type::Integer, method(&TDataModuleMain::qMsgCall));
    engine.defineFunction(QStringLiteral("qGetCurrentValue"), 2, true, Type::Text, method(&TDataModuleMain::qGetCurrentValueCall));
    engine.defineFunction(QStringLiteral("qGetNextDataBaseId"), 3, true, Type::Text, method(&TDataModuleMain::qGetNextDataBaseIdCall));
    engine.defineFunction(QStringLiteral("qGetActiveForm"), 0, false, Type::Empty, method(&TDataModuleMain::qGetActiveForm));
}

// A missing argument gives a default ScriptValue. A date in February of a leap year gives 29.
ScriptValue TDataModuleMain::qDaysInMonthCall(QList<ScriptValue> &args)
{
    return ScriptValue(int(args.value(0).toDateTime().date().daysInMonth()));
}

ScriptValue TDataModuleMain::qRoundCall(QList<ScriptValue> &args)
{
    // The number of digits defaults to 2 when the second argument is missing or empty, so a call
    // with one argument still rounds.
    const int digits = args.size() > 1 && !args.at(1).isEmpty() ? int(args.at(1).toInt()) : 2;
    return ScriptValue(qRound(args.value(0).toFloat(), digits));
}

ScriptValue TDataModuleMain::qReplaceCall(QList<ScriptValue> &args)
{
    // The match is case-sensitive.
    return ScriptValue(ScriptTextFunctions::replaced(args.value(0).toText(), args.value(1).toText(), args.value(2).toText(), Qt::CaseSensitive));
}

ScriptValue TDataModuleMain::qLocalizeCall(QList<ScriptValue> &args)
{
    // Localizes with an empty second argument.
    return ScriptValue(qLocalize(args.value(0).toText(), QString()));
}

ScriptValue TDataModuleMain::qMsgCall(QList<ScriptValue> &args)
{
    const QString text = args.value(0).toText();
    // A nonzero second argument shows a plain message. Zero or a missing one asks yes/no/cancel,
    // and the script gets ShowMessage's result as an integer.
    if (args.value(1).toInt() != 0)
        return ScriptValue(ShowMessage(text, mkPlain));
    return ScriptValue(ShowMessage(text, mkConfirmYesNoCancel));
}

ScriptValue TDataModuleMain::qGetCurrentValueCall(QList<ScriptValue> &args)
{
    QObject *window = args.value(0).toObject();
    // Only a window with a child dataset named QueryMaster qualifies; a null object or one without
    // it throws.
    auto *master = window ? window->findChild<TDataSet *>(QStringLiteral("QueryMaster")) : nullptr;
    if (!master)
        throw std::invalid_argument("qGetCurrentValue: el primer argumento no es una ventana de lista");
    // Reads the named field of the master's current record, as text.
    return ScriptValue(master->FieldByName(args.value(1).toText())->AsString());
}

ScriptValue TDataModuleMain::qGetNextDataBaseIdCall(QList<ScriptValue> &args)
{
    // Arguments are table, field and LIKE pattern; the id may be claimed in the cloud, so the call
    // can wait.
    return ScriptValue(qGetNextDataBaseId(args.value(0).toText(), args.value(1).toText(), args.value(2).toText()));
}

ScriptValue TDataModuleMain::qGetActiveForm(QList<ScriptValue> &)
{
    // Gives null when no UI is attached.
    return ScriptValue(m_ui ? m_ui->ActiveForm() : nullptr);
}

// Search and lookup combos of the data module: free-text search of list windows, lookup combos filled
// from the table named in their TagString ("Table=...,KeyFrom=..."), and search buttons whose text
// ("Function=...,Field=...") is handed to the owning list window.
#include "UnitDataModuleMain.h"

#include "LikePattern.h"
#include "ScriptCallReceiver.h"
#include "TComboBoxObjectStrings.h"
#include "TFDConnection.h"
#include "TFDQuery.h"
#include "TField.h"
#include "TFields.h"
#include "TSearchEditButton.h"
#include "TStringList.h"
#include "TwwComboEdit.h"

#include <QApplication>
#include <QDate>
#include <QTimer>

#include <utility>

namespace {
// The value of a Name=Value pair in a comma-separated list; names without regard to case.
QString pairValue(const QString &text, QLatin1String name)
{
    for (const QString &pair : text.split(QLatin1Char(','))) {
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        if (equals >= 0 && QStringView(pair).left(equals).compare(name, Qt::CaseInsensitive) == 0)
            return pair.mid(equals + 1);
    }
    return QString();
}

// Only the letters a to z.
QString upperAsciiLetters(QString text)
{
    for (QChar &c : text) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    }
    return text;
}

// A date typed day first, as the Spanish short date format reads it.
QDate typedDate(const QString &text)
{
    return QDate::fromString(text, QStringLiteral("d/M/yyyy"));
}

// What a LIKE with ESCAPE '\' needs to find the text anywhere, its wildcards taken as they are.
QString containsPattern(const QString &text)
{
    return QLatin1Char('%') + LikePattern::literal(text) + QLatin1Char('%');
}

const QString TextParam = QStringLiteral("sTexto");
const QString DateParam = QStringLiteral("sFecha");

// The condition of one field for the searched text, whose pattern and date are the parameters :sTexto
// and :sFecha; empty when the field gets none.
QString searchCondition(const TField *field, const QString &text)
{
    const QString name = TFDConnection::QuoteName(field->FieldName());
    const QString like = QStringLiteral(" LIKE :") + TextParam + QStringLiteral(" ESCAPE '\\'");
    switch (field->DataType()) {
    case TFieldType::ftString:
        return QLatin1Char(' ') + name + like + QLatin1Char(' ');
    case TFieldType::ftDate:
    case TFieldType::ftDateTime:
        if (!typedDate(text).isValid())
            return QString();
        return QLatin1Char(' ') + name + QStringLiteral(" = :") + DateParam + QLatin1Char(' ');
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
    case TFieldType::ftAutoInc:
    case TFieldType::ftFloat:
    case TFieldType::ftBoolean: {
        const QString upper = upperAsciiLetters(text);
        if (!upper.isEmpty() && QStringLiteral("SÍSINO").contains(upper))
            return name + (upper == QLatin1String("NO") ? QStringLiteral("=0 ") : QStringLiteral("=1 "));
        return QStringLiteral(" CAST(") + name + QStringLiteral(" AS TEXT)") + like;
    }
    default:
        return QString();
    }
}

// Sets a parameter the query's text holds.
void bindIfUsed(TFDQuery *query, const QString &name, const QVariant &value)
{
    if (query->FindParam(name))
        query->SetParam(name, value);
}

// Replaces the combo's items with one per row of rows: the KeyFrom value, with its key in the object.
void fillCombo(TwwComboEdit *combo, TDataSet *rows, const QString &table, const QString &keyFrom)
{
    for (int i = 0; i < combo->Items().size(); ++i)
        delete combo->ItemObject(i);
    combo->ClearItems();
    TField *key = rows->FieldByName(QStringLiteral("ID_") + table);
    TField *value = rows->FieldByName(keyFrom);
    for (rows->First(); !rows->Eof(); rows->Next())
        combo->AddItem(value->AsString(), new TComboBoxObjectStrings(key->AsString(), value->AsString(), combo));
}

// The window that holds an object: the window of its nearest widget.
QWidget *windowOf(QObject *object)
{
    for (; object; object = object->parent()) {
        if (auto *widget = qobject_cast<QWidget *>(object))
            return widget->window();
    }
    return nullptr;
}
}

void TDataModuleMain::qSearchSQL(TFDQuery *QueryMaster, const QString &sSQL, const QString &sText, const QString &)
{
    const QString current = QueryMaster->SQL();
    const qsizetype orderBy = current.indexOf(QLatin1String("ORDER BY "));
    const QString tail = orderBy < 0 ? QString() : QLatin1Char(' ') + current.mid(orderBy);

    // The text reaches the statement only as the values of its two parameters.
    QString statement = sSQL;
    for (const TField *field : QueryMaster->Fields()->list()) {
        const QString condition = searchCondition(field, sText);
        if (condition.isEmpty())
            continue;
        statement += statement.contains(QLatin1String(" WHERE ")) ? QStringLiteral(" OR ") : QStringLiteral(" WHERE ");
        statement += condition;
    }
    QueryMaster->Close();
    QueryMaster->setSQL(statement + tail);
    bindIfUsed(QueryMaster, TextParam, containsPattern(sText));
    bindIfUsed(QueryMaster, DateParam, typedDate(sText).toString(Qt::ISODate));
    QueryMaster->Open();
}

QString TDataModuleMain::ParseQuery(const QString &sQuery)
{
    return QString(sQuery).replace(QLatin1Char('\''), QLatin1String("''"));
}

void TDataModuleMain::wwComboEditDropDown(QObject *Sender, bool &)
{
    qLoadMask(QString(), true);
    auto *combo = qobject_cast<TwwComboEdit *>(Sender);
    if (!combo->hasFocus() || combo->Tag() == 1)
        return;
    const QString table = pairValue(combo->TagString(), QLatin1String("Table"));
    QueryCombo->Open(QStringLiteral("SELECT * FROM ") + TFDConnection::QuoteName(table));
    fillCombo(combo, QueryCombo, table, pairValue(combo->TagString(), QLatin1String("KeyFrom")));
}

void TDataModuleMain::wwComboEditTyping(QObject *Sender)
{
    auto *combo = qobject_cast<TwwComboEdit *>(Sender);
    if (combo->DroppedDown()) {
        const auto closePopup = std::exchange(combo->OnClosePopup, nullptr);
        combo->CloseUp();
        combo->OnClosePopup = closePopup;
    }
    ComboEditTyping(Sender);
}

void TDataModuleMain::ComboEditTyping(QObject *Sender)
{
    TimerComboEditTagObject = qobject_cast<TwwComboEdit *>(Sender);
    TimerComboEdit->stop();
    TimerComboEdit->start();
}

void TDataModuleMain::TimerComboEditTimer()
{
    qLoadMask(QString(), true);
    TimerComboEdit->stop();
    TwwComboEdit *combo = TimerComboEditTagObject;
    if (!combo || !combo->hasFocus() || combo->text().isEmpty())
        return;
    const QString table = pairValue(combo->TagString(), QLatin1String("Table"));
    const QString keyFrom = pairValue(combo->TagString(), QLatin1String("KeyFrom"));
    QueryCombo->Close();
    QueryCombo->setSQL(QStringLiteral("SELECT * FROM ") + TFDConnection::QuoteName(table) + QStringLiteral(" WHERE ")
                       + TFDConnection::QuoteName(keyFrom) + QStringLiteral(" LIKE :") + TextParam + QStringLiteral(" ESCAPE '\\'"));
    QueryCombo->SetParam(TextParam, containsPattern(combo->text()));
    QueryCombo->Open();
    combo->CloseUp();
    fillCombo(combo, QueryCombo, table, keyFrom);
    if (combo->Items().isEmpty())
        return;
    combo->setTag(1);
    combo->DropDown();
    combo->setTag(0);
}

void TDataModuleMain::wwComboEditClosePopup(QObject *Sender)
{
    auto *combo = qobject_cast<TwwComboEdit *>(Sender);
    combo->setEnabled(false);
    combo->setEnabled(true);
    combo->setFocus();
}

void TDataModuleMain::wwButtonClick(QObject *Sender)
{
    // The active window's owner is its QObject parent.
    QObject *target = QApplication::activeWindow() ? QApplication::activeWindow()->parent() : nullptr;
    if (!target)
        target = windowOf(Sender);
    // Only list windows take the call.
    auto *list = dynamic_cast<ScriptCallReceiver *>(target);
    if (!list)
        return;
    const QString text = qobject_cast<TSearchEditButton *>(Sender)->text();
    TStringList ScriptCallList(
        QStringList{pairValue(text, QLatin1String("Function")), pairValue(text, QLatin1String("Field"))});
    list->DataSourceMasterDataChange(&ScriptCallList, nullptr);
}

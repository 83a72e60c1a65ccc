// Lookups of the data module's window side: lookup combos filled from the table named in their TagString
// ("Table=...,KeyFrom=..."), and search buttons whose text ("Function=...,Field=...") is handed to the
// owning list window.
#include "DataModuleWidgets.h"

#include "LikePattern.h"
#include "ScriptCallReceiver.h"
#include "TComboBoxObjectStrings.h"
#include "TFDConnection.h"
#include "TFDQuery.h"
#include "TField.h"
#include "TSearchEditButton.h"
#include "TStringList.h"
#include "TwwComboEdit.h"
#include "UnitDataModuleMain.h"

#include <QApplication>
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

const QString TextParam = QStringLiteral("sTexto");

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

void DataModuleWidgets::wwComboEditDropDown(QObject *Sender, bool &)
{
    m_module.qLoadMask(QString(), true);
    auto *combo = qobject_cast<TwwComboEdit *>(Sender);
    if (!combo->hasFocus() || combo->Tag() == 1)
        return;
    const QString table = pairValue(combo->TagString(), QLatin1String("Table"));
    m_module.QueryCombo->Open(QStringLiteral("SELECT * FROM ") + TFDConnection::QuoteName(table));
    fillCombo(combo, m_module.QueryCombo, table, pairValue(combo->TagString(), QLatin1String("KeyFrom")));
}

void DataModuleWidgets::wwComboEditTyping(QObject *Sender)
{
    auto *combo = qobject_cast<TwwComboEdit *>(Sender);
    if (combo->DroppedDown()) {
        const auto closePopup = std::exchange(combo->OnClosePopup, nullptr);
        combo->CloseUp();
        combo->OnClosePopup = closePopup;
    }
    ComboEditTyping(Sender);
}

void DataModuleWidgets::ComboEditTyping(QObject *Sender)
{
    m_module.TimerComboEditTagObject = qobject_cast<TwwComboEdit *>(Sender);
    m_module.TimerComboEdit->stop();
    m_module.TimerComboEdit->start();
}

void DataModuleWidgets::TimerComboEditTimer()
{
    m_module.qLoadMask(QString(), true);
    m_module.TimerComboEdit->stop();
    TwwComboEdit *combo = m_module.TimerComboEditTagObject;
    if (!combo || !combo->hasFocus() || combo->text().isEmpty())
        return;
    const QString table = pairValue(combo->TagString(), QLatin1String("Table"));
    const QString keyFrom = pairValue(combo->TagString(), QLatin1String("KeyFrom"));
    TFDQuery *query = m_module.QueryCombo;
    query->Close();
    query->setSQL(QStringLiteral("SELECT * FROM ") + TFDConnection::QuoteName(table) + QStringLiteral(" WHERE ")
                  + TFDConnection::QuoteName(keyFrom) + QStringLiteral(" LIKE :") + TextParam + QStringLiteral(" ESCAPE '\\'"));
    query->SetParam(TextParam, LikePattern::containing(combo->text()));
    query->Open();
    combo->CloseUp();
    fillCombo(combo, query, table, keyFrom);
    if (combo->Items().isEmpty())
        return;
    combo->setTag(1);
    combo->DropDown();
    combo->setTag(0);
}

void DataModuleWidgets::wwComboEditClosePopup(QObject *Sender)
{
    auto *combo = qobject_cast<TwwComboEdit *>(Sender);
    combo->setEnabled(false);
    combo->setEnabled(true);
    combo->setFocus();
}

void DataModuleWidgets::wwButtonClick(QObject *Sender)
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

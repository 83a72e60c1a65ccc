// Free-text search of the data module: a list window's master query rebuilt so that every searchable
// column is compared with the typed text.
#include "UnitDataModuleMain.h"

#include "LikePattern.h"
#include "TFDConnection.h"
#include "TFDQuery.h"
#include "TField.h"
#include "TFields.h"

#include <QDate>

namespace {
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
    bindIfUsed(QueryMaster, TextParam, LikePattern::containing(sText));
    bindIfUsed(QueryMaster, DateParam, typedDate(sText).toString(Qt::ISODate));
    QueryMaster->Open();
}

QString TDataModuleMain::ParseQuery(const QString &sQuery)
{
    return QString(sQuery).replace(QLatin1Char('\''), QLatin1String("''"));
}

/*
 * Runs SQL text as a dataset: setSQL scans the text for ":name" parameters and keeps TFDParam
 * objects in step with them, and openData prepares the text under the connection lock, binds
 * parameters by name and reads the rows with the stamp of what they depend on. openData also works
 * out an update target: the single table the result columns come from and the fields holding its
 * primary key, which postRecord, deleteRecord and recordIdentity then use. KeepRowsAside,
 * closingRecords and ReopenOnKeptRows move a result aside on close and back in on reopen while its
 * stamp still matches.
 */
#include "TFDQuery.h"

#include "DataError.h"
#include "ResultSetReader.h"
#include "TFDConnection.h"
#include "TFDParam.h"
#include "TStringList.h"

#include <QMap>

namespace {
// Letters, digits and underscore continue a parameter name; any other character ends it.
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// The ":name" parameters of a SQL text, outside quotes, brackets and comments, each once.
QStringList parameterNames(const QString &sql)
{
    QStringList names;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    // Moves i just past the next occurrence of end at or after i; an unterminated quote or comment
    // runs to the end of the text.
    const auto skipTo = [&](QStringView end) {
        const qsizetype found = sql.indexOf(end, i);
        i = found < 0 ? n : found + end.size();
    };
    while (i < n) {
        const QChar c = sql[i];
        const QChar next = i + 1 < n ? sql[i + 1] : QChar();
        // A doubled quote inside a literal, as in 'it''s', ends one skipped run and starts the
        // next at once, so the whole literal is still skipped.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            ++i;
            skipTo(QStringView(&c, 1));
        } else if (c == QLatin1Char('[')) {
            skipTo(u"]");
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            skipTo(u"\n");
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            i += 2;
            skipTo(u"*/");
        } else if (c == QLatin1Char(':') && (next.isLetter() || next == QLatin1Char('_'))) {
            qsizetype end = i + 1;
            while (end < n && isNameChar(sql[end]))
                ++end;
            const QString name = sql.mid(i + 1, end - i - 1);
            // ":Id" and later ":ID" give one parameter, under the spelling seen first.
            if (!names.contains(name, Qt::CaseInsensitive))
                names << name;
            i = end;
        } else {
            ++i;
        }
    }
    return names;
}
}

TFDQuery::TFDQuery(QObject *parent) : TFDRdbmsDataSet(parent), m_lines(new TStringList(this))
{
    // Script edits of the SQL lines each become a full setSQL.
    connect(m_lines, &TStringList::changed, this, [this] { setSQL(m_lines->Text()); });
}

void TFDQuery::setSQL(const QString &sql)
{
    // An unchanged text neither closes the dataset nor rebuilds the parameters.
    if (sql == m_sql)
        return;
    Close();
    m_sql = sql;
    if (m_lines->Text() != sql) {
        // Blocked so that writing the lines does not call setSQL again through the changed signal.
        const QSignalBlocker blocker(m_lines);
        m_lines->setText(sql);
    }
    QList<TFDParam *> params;
    // Parameters follow the order of first appearance in the new text; those found by name are
    // reused with their values, and those no longer named are deleted.
    for (const QString &name : parameterNames(sql)) {
        TFDParam *param = FindParam(name);
        params << (param ? param : new TFDParam(name, this));
    }
    for (TFDParam *param : std::as_const(m_params)) {
        if (!params.contains(param))
            delete param;
    }
    m_params = params;
}

void TFDQuery::Open(const QString &sql)
{
    // Closes even when sql equals the current text, since setSQL then returns before closing.
    Close();
    setSQL(sql);
    Open();
}

void TFDQuery::ExecSQL()
{
    // The connection matches each statement's ":name" against these names in any case.
    requireConnection()->ExecSQLNamed(m_sql, ParamValues());
}

TFDParam *TFDQuery::Params(int index) const
{
    if (index < 0 || index >= m_params.size())
        throw DataError(QStringLiteral("Índice de parámetro fuera de rango: %1").arg(index));
    return m_params.at(index);
}

TFDParam *TFDQuery::FindParam(const QString &name) const
{
    for (TFDParam *param : m_params) {
        if (param->Name().compare(name, Qt::CaseInsensitive) == 0)
            return param;
    }
    return nullptr;
}

TFDParam *TFDQuery::ParamByName(const QString &name) const
{
    TFDParam *param = FindParam(name);
    if (!param)
        throw DataError(QStringLiteral("Parámetro '%1' no encontrado").arg(name));
    return param;
}

void TFDQuery::SetParam(const QString &name, const QVariant &value)
{
    ParamByName(name)->setValue(value);
}

QVariantMap TFDQuery::ParamValues() const
{
    QVariantMap values;
    for (const TFDParam *param : m_params)
        values.insert(param->Name(), param->Value());
    return values;
}

void TFDQuery::KeepRowsAside()
{
    // The flag only arms the next closingRecords, which clears it.
    m_keepOnClose = !m_kept && Active();
}

void TFDQuery::closingRecords(RecordStore &records)
{
    if (!m_keepOnClose)
        return;
    m_keepOnClose = false;
    // The records are moved out of the closing dataset; the target is copied because closeData
    // resets it.
    m_kept = KeptRows{m_sql, ParamValues(), m_readStamp, FieldDefs(), std::move(records), m_target};
}

bool TFDQuery::ReopenOnKeptRows()
{
    m_keepOnClose = false;
    // The kept rows are taken out first, so they are let go on every return below.
    std::optional<KeptRows> kept = std::exchange(m_kept, std::nullopt);
    if (!kept || !Connection() || !(Connection()->Restamp(kept->stamp) == kept->stamp))
        return false;
    Close();
    setSQL(kept->sql);
    for (auto it = kept->params.begin(); it != kept->params.end(); ++it) {
        if (TFDParam *param = FindParam(it.key()))
            param->setValue(it.value());
    }
    // Points into the local optional; it is cleared on both the normal and the throwing path, so
    // openData never sees it after this returns.
    m_reopening = &*kept;
    try {
        Open();
    } catch (...) {
        m_reopening = nullptr;
        throw;
    }
    m_reopening = nullptr;
    return Active();
}

void TFDQuery::openData()
{
    // Reopening takes the kept defs, records and target instead of running the query.
    if (m_reopening) {
        m_target = m_reopening->target;
        m_readStamp = m_reopening->stamp;
        setData(m_reopening->defs, std::move(m_reopening->records));
        return;
    }
    TFDConnection *connection = requireConnection();
    // The lock stays held from Prepare to the last row read, so no write can slip between the
    // stamp and the rows.
    auto lock = connection->lock();
    SqlStatement statement = connection->Prepare(m_sql, m_readStamp);
    for (int i = 1; i <= statement.parameterCount(); ++i) {
        // parameterName includes the prefix, which mid(1) drops; a parameter with no matching
        // TFDParam stays unbound, which SQLite reads as NULL.
        if (const TFDParam *param = FindParam(statement.parameterName(i).mid(1)))
            statement.bind(i, param->Value());
    }
    // A statement with no result columns, such as an INSERT, cannot open as rows.
    if (statement.columnCount() == 0)
        throw DataError(QStringLiteral("La consulta no devuelve filas: %1").arg(m_sql));
    ResultSetReader reader(statement, false);

    // Resets m_target so the target is rebuilt from this result alone.
    closeData();
    // Columns without a table (expressions) are skipped; a second, different table clears the
    // target, so "SELECT a.x, b.y FROM a JOIN b" gives a read-only result.
    for (const QString &table : reader.tableNames()) {
        if (table.isEmpty())
            continue;
        if (m_target.table.isEmpty()) {
            m_target.table = table;
        } else if (table.compare(m_target.table, Qt::CaseInsensitive) != 0) {
            m_target.table.clear();
            break;
        }
    }
    if (m_target.table.isEmpty()) {
        m_target.problem = QStringLiteral("la consulta no toma sus columnas de una sola tabla");
    } else {
        for (int i = 0; i < reader.fieldDefs().size(); ++i)
            m_target.columns << (reader.tableNames().at(i).isEmpty() ? QString() : reader.originNames().at(i));
        // In SQLite's table_info, column 5 is the column's position in the primary key (1, 2, ...)
        // or 0 when not in it, and the QMap orders keyColumns by that position.
        SqlStatement info = connection->Prepare(QStringLiteral("PRAGMA table_info(%1)").arg(TFDConnection::QuoteName(m_target.table)));
        QMap<int, QString> key;
        while (info.step()) {
            if (info.column(5).toInt() > 0)
                key.insert(info.column(5).toInt(), info.column(1).toString());
        }
        m_target.keyColumns = key.values();
        for (const QString &column : std::as_const(m_target.keyColumns)) {
            int field = -1;
            // Each key column maps to the first field whose origin column has the same name.
            for (int i = 0; i < m_target.columns.size() && field < 0; ++i) {
                if (m_target.columns.at(i).compare(column, Qt::CaseInsensitive) == 0)
                    field = i;
            }
            if (field < 0) {
                m_target.problem = QStringLiteral("la consulta no incluye la clave primaria de la tabla %1").arg(m_target.table);
                break;
            }
            m_target.keyFields << field;
        }
        // A table with no declared primary key leaves keyColumns empty, which this reports.
        if (m_target.keyColumns.isEmpty())
            m_target.problem = QStringLiteral("la tabla %1 no tiene clave primaria").arg(m_target.table);
    }
    setData(reader.fieldDefs(), reader.takeRecords());
}

void TFDQuery::checkWritable(bool needsKey) const
{
    // An insert needs only a target table; an edit or delete also needs every key column in the
    // result.
    if (m_target.table.isEmpty() || (needsKey && !m_target.problem.isEmpty()))
        throw DataError(QStringLiteral("No se pueden guardar los cambios de la consulta: %1").arg(m_target.problem));
}

QVariantList TFDQuery::keyValues(const Record &record) const
{
    QVariantList values;
    for (const int field : m_target.keyFields)
        values << record.values.at(field);
    return values;
}

void TFDQuery::postRecord(Record &record, const Record *before)
{
    checkWritable(before != nullptr);
    // Key values come from the record before the edit, so a changed key still finds the old row.
    writeRecord(m_target.table, m_target.columns, record, before, m_target.keyColumns, before ? keyValues(*before) : QVariantList());
}

void TFDQuery::deleteRecord(const Record &record)
{
    checkWritable(true);
    deleteRow(m_target.table, m_target.keyColumns, keyValues(record));
}

QVariant TFDQuery::recordIdentity(int record) const
{
    // Rows that cannot be found by key have no identity; otherwise it is the list of their key
    // values.
    if (!m_target.problem.isEmpty())
        return QVariant();
    QVariantList values;
    for (const int field : m_target.keyFields)
        values << records().value(record, field).toVariant();
    return values;
}

void TFDQuery::closeData()
{
    m_target = UpdateTarget();
}

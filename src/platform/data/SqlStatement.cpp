/*
 * Wraps one SQLite prepared statement together with its connection. It prepares the first
 * statement of a SQL text or adopts one already prepared, binds QVariant parameters by position or
 * by name, and steps rows. Columns are read either as QVariants or in place as raw numbers and
 * byte views. Failures in prepare, bind and step become DataError carrying the connection's
 * message as SqliteMessage translates it. The statement is finalized on destruction.
 */
#include "TFDConnection.h"

#include "DataError.h"
#include "DateTimeText.h"
#include "FieldValue.h"
#include "SqliteMessage.h"

#include <sqlite3.h>


SqlStatement::SqlStatement(sqlite3 *db, const QString &sql) : m_db(db)
{
    const QByteArray utf8 = sql.toUtf8();
    // The byte length is passed and no tail is asked for, so only the first statement of the text
    // is compiled and any statements after it are ignored.
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &m_stmt, nullptr) != SQLITE_OK)
        throw DataError(SqliteMessage::of(db));
    // Text with nothing to run, such as only spaces or a comment, prepares successfully but yields
    // no statement.
    if (!m_stmt)
        throw DataError(QStringLiteral("La sentencia SQL está vacía"));
}

// When the connection is not in serialized mode, sqlite3_db_mutex gives null and both entering and
// leaving do nothing.
SqlStatement::DatabaseHold::DatabaseHold(const SqlStatement &statement) : m_mutex(sqlite3_db_mutex(statement.m_db))
{
    sqlite3_mutex_enter(m_mutex);
}

SqlStatement::DatabaseHold::~DatabaseHold()
{
    sqlite3_mutex_leave(m_mutex);
}

// Takes ownership of an already prepared statement, which is finalized along with this object.
SqlStatement::SqlStatement(sqlite3 *db, sqlite3_stmt *prepared) : m_db(db), m_stmt(prepared) {}

SqlStatement::~SqlStatement()
{
    sqlite3_finalize(m_stmt);
}

SqlStatement::SqlStatement(SqlStatement &&other) noexcept : m_db(other.m_db), m_stmt(other.m_stmt)
{
    // sqlite3_finalize does nothing on null, so the destructor of the moved-from object finalizes
    // nothing.
    other.m_stmt = nullptr;
}

void SqlStatement::bind(int index, const QVariant &value)
{
    int rc = SQLITE_OK;
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(m_stmt, index);
    } else if (FieldValue::isIntegral(value)) {
        rc = sqlite3_bind_int64(m_stmt, index, value.toLongLong());
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
            rc = sqlite3_bind_int(m_stmt, index, value.toBool() ? 1 : 0);
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(m_stmt, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because the local copy
            // dies at the end of this case.
            rc = sqlite3_bind_blob64(m_stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            QString text;
            // Dates bind as ISO text, a QDate at midnight; a QTime on its own binds as text such
            // as "09:05:03.007".
            if (value.typeId() == QMetaType::QDateTime)
                text = DateTimeText::toIso(value.toDateTime());
            else if (value.typeId() == QMetaType::QDate)
                text = DateTimeText::toIso(value.toDate(), QTime(0, 0));
            else if (value.typeId() == QMetaType::QTime)
                text = value.toTime().toString(QStringLiteral("hh:mm:ss.zzz"));
            else
                text = value.toString();
            const QByteArray utf8 = text.toUtf8();
            rc = sqlite3_bind_text64(m_stmt, index, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT,
                                     SQLITE_UTF8);
        }
        }
    }
    if (rc != SQLITE_OK)
        throw DataError(SqliteMessage::of(m_db));
}

void SqlStatement::bind(const QString &name, const QVariant &value)
{
    // A bare name gets SQLite's ':' prefix, so "id" looks up ":id" while "@id" or "$id" is looked
    // up as given; an index of 0 means the statement has no such parameter.
    const bool prefixed = name.startsWith(QLatin1Char(':')) || name.startsWith(QLatin1Char('@'))
                          || name.startsWith(QLatin1Char('$'));
    const QByteArray key = (prefixed ? name : QLatin1Char(':') + name).toUtf8();
    const int index = sqlite3_bind_parameter_index(m_stmt, key.constData());
    if (index == 0)
        throw DataError(QStringLiteral("Parámetro '%1' no encontrado").arg(name));
    bind(index, value);
}

bool SqlStatement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The message is taken before the reset, so the reset cannot replace what the connection
    // reports.
    const QString message = SqliteMessage::of(m_db);
    sqlite3_reset(m_stmt);
    throw DataError(message);
}

void SqlStatement::reset()
{
    sqlite3_reset(m_stmt);
    // A reset alone keeps the bindings; clearing them also sets every parameter back to NULL.
    sqlite3_clear_bindings(m_stmt);
}

int SqlStatement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

QString SqlStatement::columnName(int i) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, i));
}

QString SqlStatement::columnDeclaredType(int i) const
{
    return QString::fromUtf8(sqlite3_column_decltype(m_stmt, i));
}

QString SqlStatement::columnTableName(int i) const
{
    return QString::fromUtf8(sqlite3_column_table_name(m_stmt, i));
}

QString SqlStatement::columnOriginName(int i) const
{
    return QString::fromUtf8(sqlite3_column_origin_name(m_stmt, i));
}

QVariant SqlStatement::column(int i) const
{
    switch (sqlite3_column_type(m_stmt, i)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(m_stmt, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, i));
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i));
        // The byte count bounds the text, so embedded NUL characters are kept.
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, i)));
    }
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(m_stmt, i));
        const int size = sqlite3_column_bytes(m_stmt, i);
        // A zero-length blob comes back as a non-null empty QByteArray, which keeps it apart from
        // SQL NULL, returned as an invalid QVariant.
        return QVariant(size > 0 ? QByteArray(data, size) : QByteArray(""));
    }
    default:
        return QVariant();
    }
}

SqlStatement::ColumnType SqlStatement::columnType(int i) const
{
    switch (sqlite3_column_type(m_stmt, i)) {
    case SQLITE_INTEGER:
        return ColumnType::Integer;
    case SQLITE_FLOAT:
        return ColumnType::Float;
    case SQLITE_TEXT:
        return ColumnType::Text;
    case SQLITE_BLOB:
        return ColumnType::Blob;
    default:
        return ColumnType::Null;
    }
}

qint64 SqlStatement::columnInteger(int i) const
{
    return sqlite3_column_int64(m_stmt, i);
}

double SqlStatement::columnFloat(int i) const
{
    return sqlite3_column_double(m_stmt, i);
}

QByteArrayView SqlStatement::columnText(int i) const
{
    // The pointer first: asking for it may convert the value, and with it its size.
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i));
    // The view points into SQLite's memory and stays valid only until the next step, reset or
    // finalize of this statement.
    return QByteArrayView(data, sqlite3_column_bytes(m_stmt, i));
}

QByteArrayView SqlStatement::columnBlob(int i) const
{
    // A zero-length blob gives SQLite's null pointer and a size of 0.
    const auto *data = static_cast<const char *>(sqlite3_column_blob(m_stmt, i));
    return QByteArrayView(data, sqlite3_column_bytes(m_stmt, i));
}

int SqlStatement::parameterCount() const
{
    return sqlite3_bind_parameter_count(m_stmt);
}

QString SqlStatement::parameterName(int index) const
{
    return QString::fromUtf8(sqlite3_bind_parameter_name(m_stmt, index));
}

int SqlStatement::changes() const
{
    // Counted per connection, not per statement: the rows changed by the latest INSERT, UPDATE or
    // DELETE completed on the connection, whichever statement ran it.
    return sqlite3_changes(m_db);
}

qint64 SqlStatement::lastInsertRowId() const
{
    // Also per connection: the rowid of the latest successful INSERT on it.
    return sqlite3_last_insert_rowid(m_db);
}

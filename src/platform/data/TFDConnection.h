#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <atomic>
#include <mutex>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_mutex;

// A prepared statement on the connection. Values convert as the data layer does everywhere:
// QDateTime/QDate bind as ISO text ("yyyy-MM-dd" without time of day, else "yyyy-MM-dd hh:mm:ss.zzz"),
// bool as 0/1, QByteArray as blob, null QVariant as NULL.
class SqlStatement {
public:
    // Holds the database's own mutex while it lives, so that a run of steps and column reads on this
    // thread does not take it for every call.
    class DatabaseHold {
    public:
        explicit DatabaseHold(const SqlStatement &statement);
        ~DatabaseHold();
        DatabaseHold(const DatabaseHold &) = delete;
        DatabaseHold &operator=(const DatabaseHold &) = delete;

    private:
        sqlite3_mutex *m_mutex;
    };

    SqlStatement(sqlite3 *db, const QString &sql);   // throws DataError
    ~SqlStatement();
    SqlStatement(SqlStatement &&other) noexcept;
    SqlStatement(const SqlStatement &) = delete;
    SqlStatement &operator=(const SqlStatement &) = delete;

    void bind(int index, const QVariant &value);          // 1-based, throws DataError
    void bind(const QString &name, const QVariant &value); // ":name"
    bool step();                                           // true while a row is available; throws DataError
    void reset();                                          // reset and clear bindings
    int columnCount() const;
    QString columnName(int i) const;
    QString columnDeclaredType(int i) const;               // empty for expressions
    QString columnTableName(int i) const;                  // empty for expressions
    QString columnOriginName(int i) const;                 // the table column behind a result column; empty for expressions
    QVariant column(int i) const;                          // raw storage value (text, double, qlonglong, blob, null)
    // The same read in place: the storage class, and the value as that class gives it; text (UTF-8) and
    // blob bytes stay valid until the next step.
    enum class ColumnType { Integer, Float, Text, Blob, Null };
    ColumnType columnType(int i) const;
    qint64 columnInteger(int i) const;
    double columnFloat(int i) const;
    QByteArrayView columnText(int i) const;   // as UTF-8
    QByteArrayView columnBlob(int i) const;
    int parameterCount() const;
    QString parameterName(int index) const;                // 1-based, with its prefix (":name"); empty for "?"
    int changes() const;                                   // rows changed by the last finished step
    qint64 lastInsertRowId() const;

private:
    friend class TFDConnection;
    SqlStatement(sqlite3 *db, sqlite3_stmt *prepared);     // adopts a prepared statement

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
};

// The local connection: one in-memory SQLite database opened in serialized mode. Every use from any
// thread goes through lock(); a transaction holds the lock for its whole length.
class TFDConnection : public QObject {
    Q_OBJECT
    Q_CLASSINFO("ScriptHidden", "*")
    Q_PROPERTY(bool Connected READ Connected)
public:
    explicit TFDConnection(QObject *parent = nullptr);
    ~TFDConnection() override;

    bool Connected() const;
    Q_INVOKABLE void Open();    // a new, empty in-memory database when not connected
    Q_INVOKABLE void Close();   // discards the in-memory database

    std::unique_lock<std::recursive_mutex> lock() const;
    sqlite3 *handle();          // opens when closed; hold lock() while using it

    Q_INVOKABLE void ExecSQL(const QString &sql, const QVariantList &params = {});   // one or more statements
    // One or more statements; each statement's ":name" parameters take the value under name (any case).
    void ExecSQLNamed(const QString &sql, const QVariantMap &params);
    QVariant ExecSQLScalar(const QString &sql, const QVariantList &params = {});      // first column of first row
    SqlStatement Prepare(const QString &sql);
    Q_INVOKABLE QStringList GetTableNames();                 // user tables, as created
    Q_INVOKABLE QStringList GetFieldNames(const QString &table);

    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction();   // whether this thread is in one (another's is waited for)

    // Online backup, catalog main to main. Throws DataError on failure; a backup to a file replaces the
    // file only once it is complete, runs sqlOnCopy (when given) on the copy before that, and is readable
    // by its owner only.
    void BackupToFile(const QString &fileName, const QString &sqlOnCopy = QString());
    void RestoreFromFile(const QString &fileName);
    // The first problem SQLite's quick integrity check finds in the database (every page and record read,
    // without matching each index against its table, which takes several times as long), or the error that
    // stopped the check; empty when the database is sound.
    QString IntegrityProblem();

    // What the rows of a SELECT depend on: the database, its views, and the tables the statement reads, each
    // with a version that counts changes to its rows and definition. Equal stamps give equal rows.
    struct DataStamp {
        quint64 database = 0;
        QMap<QByteArray, quint64> tables;   // upper-case name, version
        bool operator==(const DataStamp &) const = default;
    };
    // Prepares sql, its stamp in stamp; hold lock() until the rows are read for the stamp to match them.
    SqlStatement Prepare(const QString &sql, DataStamp &stamp);
    // The stamp now of the same tables as earlier.
    DataStamp Restamp(const DataStamp &earlier) const;

    // Names, in upper case, of the tables and views that SQL prepared under a LocalEditScope (or run by a
    // trigger) wrote since the database was opened.
    QStringList LocallyEditedTables() const;

    static QString QuoteName(const QString &name);   // "name" with inner quotes doubled
    static bool IsKeyword(const QString &name);      // a word of the SQL language, in any case

signals:
    void closed();   // datasets on the connection go inactive

private:
    sqlite3 *openedHandle();   // lock held
    static int authorize(void *connection, int action, const char *first, const char *second,
                         const char *database, const char *trigger);
    void execEach(const QString &sql, const std::function<void(SqlStatement &, int)> &bind);
    void endTransaction(const char *sql);

    static void rowChanged(void *connection, int action, const char *database, const char *table, long long row);
    void tableChanged(const char *table);
    void databaseChanged();   // every stamp changes

    mutable std::recursive_mutex m_mutex;
    mutable std::atomic<int> m_waiting{0};   // threads blocked in lock()
    sqlite3 *m_db = nullptr;
    bool m_inTransaction = false;   // StartTransaction holds one extra level of m_mutex until Commit or Rollback
    // The authorizer runs wherever SQLite prepares, also where m_mutex is not held.
    mutable QMutex m_editedMutex;
    QSet<QString> m_edited;
    // Versions of tables, counted by SQLite's row hook and by the authorizer for definitions and deletes
    // (a DELETE without WHERE empties a table without the hook); m_database counts openings and restores
    // and changes of views. m_readNotes collects the tables the statement Prepare prepares reads.
    mutable QMutex m_versionsMutex;
    QHash<QByteArray, quint64> m_tableVersions;
    quint64 m_database = 0;
    QSet<QByteArray> *m_readNotes = nullptr;
};

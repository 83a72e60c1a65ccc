/*
 * Drives TFDConnection end to end against SQLite and checks the results through its own query
 * methods. The areas covered are multi-statement execution with positional and named parameters,
 * value binding, schema listing, closing, backup and restore to a file, integrity checks, noting
 * of local edits, Spanish error messages, the printf/format length limit, and transaction locking
 * across threads. Each slot builds its own connection, so no state carries over between tests. The
 * file-based tests work inside a QTemporaryDir, so the backup file is removed when the slot ends.
 */
#include "DataError.h"
#include "LocalEditScope.h"
#include "TFDConnection.h"

#include <QDate>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <optional>

// Each private slot is one Qt Test case; a slot with a _data twin runs once per row added there.
class ConnectionTest : public QObject {
    Q_OBJECT

private slots:
    void execRunsEveryStatementWithParamsBoundToTheFirst()
    {
        TFDConnection connection;
        connection.ExecSQL(QStringLiteral("CREATE TABLE t(a, b)"));
        // Both parameters bind to the first statement only; the second statement uses literals,
        // and its trailing comment must not produce an extra empty statement.
        connection.ExecSQL(QStringLiteral("INSERT INTO t VALUES (?, ?);\n"
                                          "INSERT INTO t VALUES (3, 'tres'); -- comment at the end"),
                           {1, QStringLiteral("uno")});
        // group_concat follows insertion order here, so "uno,tres" shows both statements ran in
        // order.
        QCOMPARE(connection.ExecSQLScalar(QStringLiteral("SELECT group_concat(b, ',') FROM t")).toString(),
                 QStringLiteral("uno,tres"));
        QCOMPARE(connection.ExecSQLScalar(QStringLiteral("SELECT b FROM t WHERE a = ?"), {3}).toString(), QStringLiteral("tres"));
        // A query that matches no row yields an invalid QVariant rather than an empty string.
        QVERIFY(!connection.ExecSQLScalar(QStringLiteral("SELECT b FROM t WHERE a = 99")).isValid());
        QVERIFY_THROWS_EXCEPTION(DataError, connection.ExecSQL(QStringLiteral("INSERT INTO nowhere VALUES (1)")));
    }

    void namedParametersBindInEveryStatement()
    {
        TFDConnection connection;
        connection.ExecSQL(QStringLiteral("CREATE TABLE t(a)"));
        // The key "VALOR" matches both :Valor and :valor, so names match regardless of case: 10 +
        // (10 + 1) = 21.
        connection.ExecSQLNamed(QStringLiteral("INSERT INTO t VALUES (:Valor); INSERT INTO t VALUES (:valor + 1)"),
                                {{QStringLiteral("VALOR"), 10}});
        QCOMPARE(connection.ExecSQLScalar(QStringLiteral("SELECT sum(a) FROM t")).toInt(), 21);
    }

    void tableAndFieldNames()
    {
        TFDConnection connection;
        connection.ExecSQL(QStringLiteral("CREATE TABLE DIARIO(RowKey NVARCHAR(255), Fecha DATETIME, PRIMARY KEY(RowKey));"
                                          "CREATE TABLE Cuentas(Nombre TEXT); CREATE INDEX ix ON Cuentas(Nombre);"
                                          "CREATE TABLE auto(id INTEGER PRIMARY KEY AUTOINCREMENT)"));
        // The expected list is in byte order, uppercase before lowercase. It excludes the index
        // and the sqlite_sequence table that AUTOINCREMENT creates.
        QCOMPARE(connection.GetTableNames(), QStringList({"Cuentas", "DIARIO", "auto"}));
        // The table is looked up as "diario", so the lookup ignores case, while fields keep their
        // declared case and column order.
        QCOMPARE(connection.GetFieldNames(QStringLiteral("diario")), QStringList({"RowKey", "Fecha"}));
    }

    void closeDiscardsTheDatabase()
    {
        TFDConnection connection;
        QSignalSpy closed(&connection, &TFDConnection::closed);
        connection.ExecSQL(QStringLiteral("CREATE TABLE t(a)"));
        QVERIFY(connection.Connected());
        connection.Close();
        // Close emits closed exactly once.
        QCOMPARE(closed.count(), 1);
        QVERIFY(!connection.Connected());
        // Asking for table names after Close finds an empty database, so the old contents were
        // discarded rather than kept on disk.
        QVERIFY(connection.GetTableNames().isEmpty());
        // The same call reconnected, which shows that use after Close opens a fresh database on
        // demand.
        QVERIFY(connection.Connected());
    }

    void bindConvertsValues_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("storage");
        QTest::addColumn<QString>("text");
        // A date-time at exactly midnight is stored as a date alone, the same text as the QDate
        // row below.
        QTest::newRow("midnight date-time") << QVariant(QDateTime(QDate(2020, 10, 6), QTime(0, 0))) << "text" << "2020-10-06";
        QTest::newRow("date-time") << QVariant(QDateTime(QDate(2020, 10, 6), QTime(12, 34, 56, 789))) << "text"
                                   << "2020-10-06 12:34:56.789";
        QTest::newRow("date") << QVariant(QDate(2020, 10, 6)) << "text" << "2020-10-06";
        QTest::newRow("bool") << QVariant(true) << "integer" << "1";
        QTest::newRow("double") << QVariant(2.5) << "real" << "2.5";
        QTest::newRow("bytes") << QVariant(QByteArray("ab")) << "blob" << "ab";
        // A null QVariant is stored as SQL NULL; CAST to TEXT gives NULL, which converts to an
        // empty QString.
        QTest::newRow("null") << QVariant() << "null" << "";
    }

    void bindConvertsValues()
    {
        QFETCH(QVariant, value);
        TFDConnection connection;
        connection.ExecSQL(QStringLiteral("CREATE TABLE t(v)"));
        connection.ExecSQL(QStringLiteral("INSERT INTO t VALUES (?)"), {value});
        // typeof shows the SQLite storage class chosen at binding, and the CAST shows the stored
        // text.
        QTEST(connection.ExecSQLScalar(QStringLiteral("SELECT typeof(v) FROM t")).toString(), "storage");
        QTEST(connection.ExecSQLScalar(QStringLiteral("SELECT CAST(v AS TEXT) FROM t")).toString(), "text");
    }

    void backupAndRestoreIntoAFreshConnection()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("DB.db"));
        {
            // The inner scope destroys the source before the restore, so the file must stand on
            // its own.
            TFDConnection source;
            source.ExecSQL(QStringLiteral("CREATE TABLE t(a); INSERT INTO t VALUES ('uno'), ('dos')"));
            source.BackupToFile(file);
        }
        TFDConnection target;
        target.ExecSQL(QStringLiteral("CREATE TABLE other(x)"));
        // Restore replaces the whole database: the table "other" made just before does not
        // survive.
        target.RestoreFromFile(file);
        QCOMPARE(target.GetTableNames(), QStringList({"t"}));
        QCOMPARE(target.ExecSQLScalar(QStringLiteral("SELECT count(*) FROM t")).toInt(), 2);
    }

    void restoreRejectsWhatIsNoDatabase_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("text file") << QByteArray(2000, 'x');
        // An empty array means no file is written at all (see the check below), which covers a
        // missing path.
        QTest::newRow("missing file") << QByteArray();
    }

    void restoreRejectsWhatIsNoDatabase()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("DB.db"));
        if (!content.isEmpty()) {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(content);
        }
        TFDConnection connection;
        connection.ExecSQL(QStringLiteral("CREATE TABLE kept(a)"));
        QVERIFY_THROWS_EXCEPTION(DataError, connection.RestoreFromFile(file));
        // A rejected restore leaves the existing database untouched.
        QCOMPARE(connection.GetTableNames(), QStringList({"kept"}));
    }

    // A backup's copy holds what sqlOnCopy left of the database and is its owner's only; the source keeps
    // everything.
    void backupRunsItsSqlOnTheCopyOnly()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("DB.db"));
        TFDConnection source;
        source.ExecSQL(QStringLiteral("CREATE TABLE kept(a); CREATE TABLE gone(a); INSERT INTO gone VALUES (1)"));
        source.BackupToFile(file, QStringLiteral("DROP TABLE gone;"));
        const QFileDevice::Permissions userBits = QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
        // The User bits reflect the current process's access rather than the file's mode, so they
        // are masked off. What remains must be owner read and write only, with nothing for group
        // or others.
        QCOMPARE(QFile::permissions(file) & ~userBits, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // The DROP ran on the copy only; the source still lists both tables.
        QCOMPARE(source.GetTableNames(), QStringList({"gone", "kept"}));
        TFDConnection copy;
        copy.RestoreFromFile(file);
        QCOMPARE(copy.GetTableNames(), QStringList({"kept"}));
    }

    void integrityProblemFindsDamagedPages_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::newRow("sound") << false;
        QTest::newRow("a table's page overwritten") << true;
    }
    void integrityProblemFindsDamagedPages()
    {
        QFETCH(bool, damaged);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("DB.db"));
        qint64 rootPage = 0;
        {
            TFDConnection source;
            source.ExecSQL(QStringLiteral("CREATE TABLE t(a PRIMARY KEY, b)"));
            // About 200 rows of 50 characters fill more than one page, so the table's root page
            // holds references to other pages.
            for (int i = 0; i < 200; ++i)
                source.ExecSQL(QStringLiteral("INSERT INTO t VALUES (?, ?)"), {i, QString(50, QLatin1Char('x'))});
            // The root page number is read before backup; SQLite numbers pages from 1.
            rootPage = source.ExecSQLScalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 't'")).toLongLong();
            source.BackupToFile(file);
        }
        if (damaged) {
            QFile out(file);
            QVERIFY(out.open(QIODevice::ReadWrite));
            const qint64 pageSize = 4096;
            // This assumes a 4096-byte page: page n starts at (n - 1) * 4096, so root page 2
            // starts at byte 4096.
            QVERIFY(out.seek((rootPage - 1) * pageSize));
            // Sixteen 0xff bytes overwrite the page header, which an integrity check reports.
            out.write(QByteArray(16, '\xff'));
        }
        TFDConnection connection;
        connection.RestoreFromFile(file);
        // IntegrityProblem returns an empty string for a sound database and text describing the
        // damage otherwise.
        QCOMPARE(!connection.IntegrityProblem().isEmpty(), damaged);
    }

    // Tables that SQL prepared under a noted scope, or a trigger, writes are noted; the owner's own SQL and
    // an exempt scope's are not, and closing forgets the notes with the database.
    void localEditsAreNoted_data()
    {
        // Noted table names come back in uppercase, as the expected lists show.
        QTest::addColumn<int>("scopes");   // 0: none; 1: noted; 2: an exempt one inside a noted one
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("noted");
        QTest::newRow("the owner's own write") << 0 << "UPDATE t SET a = 2" << QStringList();
        QTest::newRow("a read") << 1 << "SELECT * FROM t" << QStringList();
        QTest::newRow("update") << 1 << "UPDATE t SET a = 2" << QStringList{"T"};
        QTest::newRow("insert and delete") << 1 << "INSERT INTO t VALUES (3); DELETE FROM U WHERE a = 1"
                                           << QStringList{"T", "U"};
        QTest::newRow("whole table emptied") << 1 << "DELETE FROM t" << QStringList{"T"};
        QTest::newRow("column added") << 1 << "ALTER TABLE u ADD COLUMN c" << QStringList{"U"};
        QTest::newRow("index") << 1 << "CREATE UNIQUE INDEX i ON t(a)" << QStringList{"T"};
        QTest::newRow("table made, another dropped") << 1 << "CREATE TABLE n(x); DROP TABLE u" << QStringList{"N", "U"};
        QTest::newRow("view") << 1 << "CREATE VIEW v AS SELECT * FROM t" << QStringList{"V"};
        // Temporary tables are not noted even inside a noted scope.
        QTest::newRow("temporary table") << 1 << "CREATE TEMP TABLE tmp(x); INSERT INTO tmp VALUES (1)" << QStringList();
        QTest::newRow("exempt inside noted") << 2 << "UPDATE t SET a = 2" << QStringList();
        // With no scope the trigger's own write to u is noted, but the owner's insert into t is
        // not.
        QTest::newRow("a trigger's write") << 0
                                           << "CREATE TRIGGER w AFTER INSERT ON t BEGIN INSERT INTO u VALUES (1); END;"
                                              "INSERT INTO t VALUES (9)"
                                           << QStringList{"U"};
    }
    void localEditsAreNoted()
    {
        QFETCH(int, scopes);
        QFETCH(QString, sql);
        QFETCH(QStringList, noted);
        TFDConnection connection;
        // The setup runs before any scope exists, so none of these writes are noted.
        connection.ExecSQL(QStringLiteral("CREATE TABLE t(a); CREATE TABLE u(a); INSERT INTO u VALUES (1)"));
        {
            // Destruction runs in reverse order of declaration, so an exempt scope ends before the
            // noted one it sits inside.
            std::optional<LocalEditScope> edits, exempt;
            if (scopes >= 1)
                edits.emplace();
            if (scopes == 2)
                exempt.emplace(LocalEditScope::Exempt);
            connection.ExecSQL(sql);
        }
        QCOMPARE(connection.LocallyEditedTables(), noted);
        // Closing forgets every note together with the database.
        connection.Close();
        QCOMPARE(connection.LocallyEditedTables(), QStringList());
    }

    // SQLite's own errors reach the user in Spanish, with the names they mention.
    void errorsInSpanish_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing table") << "SELECT * FROM NoExiste" << "No existe la tabla NoExiste";
        QTest::newRow("missing column of two names") << "INSERT INTO T(Nada) VALUES (1)" << "La tabla T no tiene la columna Nada";
        // A name that looks like a %2 placeholder must come through verbatim instead of being
        // replaced during message building.
        QTest::newRow("a name like a placeholder") << "SELECT * FROM \"%2x\"" << "No existe la tabla %2x";
        QTest::newRow("syntax") << "SELEC 1" << "Error de sintaxis cerca de «SELEC»";
        // This asks for 990000000 repeats of a character, which the connection refuses as too
        // large instead of building it.
        QTest::newRow("repeat beyond the length limit") << "SELECT printf('%.*c', 990000000, 'x')" << "El texto o el dato es demasiado grande";
        // The first insert succeeds and the second breaks the UNIQUE constraint, so the message
        // names both table and column as T.A.
        QTest::newRow("constraint") << "INSERT INTO T(A) VALUES (1); INSERT INTO T(A) VALUES (1)" << "Ya existe un registro con el mismo valor en T.A";
    }
    void errorsInSpanish()
    {
        QFETCH(QString, sql);
        QFETCH(QString, message);
        TFDConnection connection;
        connection.ExecSQL(QStringLiteral("CREATE TABLE T(A INTEGER UNIQUE)"));
        try {
            connection.ExecSQL(sql);
            // Reaching this line means no DataError was thrown, which fails the row.
            QFAIL("the statement ran");
        } catch (const DataError &error) {
            QCOMPARE(error.message(), message);
        }
    }

    // printf() and format() refuse to repeat a character beyond the length limit, and format everything else
    // as SQLite's own do.
    void printfRefusesOnlyARepeatBeyondTheLimit()
    {
        TFDConnection connection;
        QVERIFY_THROWS_EXCEPTION(DataError, connection.ExecSQLScalar(QStringLiteral("SELECT format('%.*c', 990000000, 'x')")));
        // %05.1f gives 3.1 zero-padded to width 5, so "003.1". %.3c repeats 'y' three times, and
        // %d of NULL gives 0.
        QCOMPARE(connection.ExecSQLScalar(QStringLiteral("SELECT printf('%05.1f|%s|%.3c|%d', 3.14159, 'x', 'y', NULL)")).toString(),
                 QStringLiteral("003.1|x|yyy|0"));
        // %q doubles the quote in o'k, giving o''k. %*d takes width 4 from the arguments, so the
        // bound 7 becomes "   7".
        QCOMPARE(connection.ExecSQLScalar(QStringLiteral("SELECT format('%q-%*d', 'o''k', 4, ?)"), {7}).toString(), QStringLiteral("o''k-   7"));
        // One million repeats stays under the limit and is built in full.
        QCOMPARE(connection.ExecSQLScalar(QStringLiteral("SELECT length(printf('%.*c', 1000000, 'x'))")).toLongLong(), 1000000LL);
    }

    void rollbackDiscardsAndReleasesTheLock()
    {
        TFDConnection connection;
        connection.ExecSQL(QStringLiteral("CREATE TABLE t(a)"));
        connection.StartTransaction();
        connection.ExecSQL(QStringLiteral("INSERT INTO t VALUES (1)"));
        connection.Rollback();
        QCOMPARE(connection.ExecSQLScalar(QStringLiteral("SELECT count(*) FROM t")).toInt(), 0);
        // After Rollback no transaction is open, so Commit throws.
        QVERIFY_THROWS_EXCEPTION(DataError, connection.Commit());

        bool lockedElsewhere = false;
        // owns_lock is true only if the other thread could take the lock, which proves Rollback
        // released it.
        QThread *other = QThread::create([&] { lockedElsewhere = connection.lock().owns_lock(); });
        other->start();
        // The 5000 ms wait keeps a lock that was never released from hanging the test.
        QVERIFY(other->wait(5000));
        delete other;
        QVERIFY(lockedElsewhere);
    }

    void transactionHoldsTheLockAgainstOtherThreads()
    {
        TFDConnection connection;
        connection.ExecSQL(QStringLiteral("CREATE TABLE t(a)"));
        QThread *writer = QThread::create([&connection] {
            connection.StartTransaction();
            for (int i = 0; i < 500; ++i)
                connection.ExecSQL(QStringLiteral("INSERT INTO t VALUES (?)"), {i});
            connection.Commit();
        });
        writer->start();
        QSet<int> seen;
        while (!writer->isFinished())
            seen << connection.ExecSQLScalar(QStringLiteral("SELECT count(*) FROM t")).toInt();
        QVERIFY(writer->wait(5000));
        delete writer;
        seen << connection.ExecSQLScalar(QStringLiteral("SELECT count(*) FROM t")).toInt();
        // A count of 0 comes from reads made before the writer began, so it is dropped; what
        // remains must be exactly the committed 500.
        seen.remove(0);
        QCOMPARE(seen, QSet<int>({500}));
    }
};

QTEST_GUILESS_MAIN(ConnectionTest)
#include "tst_connection.moc"

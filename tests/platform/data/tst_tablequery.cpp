/*
 * Runs the table and query datasets against tables created afresh for each test: DIARIO with rows
 * k1 to k3 and a default for Creado, and CUENTAS with one row. The helpers build a dataset on the
 * test's connection, open a table by name or a query by its SQL, and set a field by name. Results
 * are checked both through the dataset and through scalar SQL run straight on the connection. The
 * tests cover lazy row reading, posting changes, refresh, which queries may be edited, read-only
 * opening of outside SQL, column kinds, parameters and a large table.
 */
#include "DataError.h"
#include "ReadOnlyQuery.h"
#include "TFDConnection.h"
#include "TFDParam.h"
#include "TFDQuery.h"
#include "TFDTable.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>


// Table and query datasets reading from and writing to the local tables.
class TableQueryTest : public QObject {
    Q_OBJECT

private:
    // Created in init and deleted in cleanup, so every test starts from the same two tables; the
    // datasets the helpers make are not deleted here.
    TFDConnection *m_connection = nullptr;

    QVariant scalar(const QString &sql) { return m_connection->ExecSQLScalar(sql); }

    template <typename T>
    T *dataSet()
    {
        // The connection is passed both to the constructor and to setConnection before the caller
        // opens anything.
        auto *result = new T(m_connection);
        result->setConnection(m_connection);
        return result;
    }

    TFDTable *table(const QString &name)
    {
        TFDTable *result = dataSet<TFDTable>();
        result->setTableName(name);
        // Opening reads the columns here; tableReadsItsRowsWhenFirstLookedAt shows that the rows
        // are read later.
        result->Open();
        return result;
    }

    TFDQuery *query(const QString &sql)
    {
        TFDQuery *result = dataSet<TFDQuery>();
        result->Open(sql);
        return result;
    }

    // Field names come as Latin-1 C strings so the tests can write them as plain literals.
    void set(TDataSet *data, const char *field, const QVariant &value)
    {
        data->FieldByName(QString::fromLatin1(field))->setValue(value);
    }

private slots:
    void init()
    {
        m_connection = new TFDConnection(this);
        // The key column is declared as RowKey, but the primary key spells it ROWKEY in backticks,
        // so names must match ignoring case. By Fecha, k1 is earliest, k3 between and k2 latest;
        // Creado is left to its default 'ahora'.
        m_connection->ExecSQL(QStringLiteral(
            "CREATE TABLE DIARIO(RowKey NVARCHAR(255), Concepto NVARCHAR(255), Importe FLOAT, Fecha DATETIME,"
            " Creado NVARCHAR(30) DEFAULT 'ahora', PRIMARY KEY(`ROWKEY`));"
            "INSERT INTO DIARIO(RowKey, Concepto, Importe, Fecha) VALUES"
            " ('k1', 'Luz', 40.5, '2020-01-15'), ('k2', 'Agua', 20, '2020-03-01'), ('k3', 'Gas', 35, '2020-02-10');"
            "CREATE TABLE CUENTAS(RowKey NVARCHAR(255), Nombre NVARCHAR(50), PRIMARY KEY(RowKey));"
            "INSERT INTO CUENTAS VALUES ('c1', 'Banco')"));
    }

    void cleanup() { delete m_connection; }

    void tableReadsInRowIdOrderWithoutTheRowId()
    {
        // The mixed-case name still opens DIARIO. The field list holds only the declared columns,
        // with no row id, and the first record is k1, the first inserted.
        TFDTable *diario = table(QStringLiteral("Diario"));
        QCOMPARE(diario->metaObject()->className(), "TFDTable");
        QCOMPARE(diario->GetFieldNames(), QStringList({"RowKey", "Concepto", "Importe", "Fecha", "Creado"}));
        QCOMPARE(diario->FieldByName(QStringLiteral("Importe"))->DataType(), TFieldType::ftFloat);
        // NVARCHAR(255) gives a field size of 255.
        QCOMPARE(diario->FieldByName(QStringLiteral("Concepto"))->Size(), 255);
        QCOMPARE(diario->RecordCount(), 3);
        QCOMPARE(diario->FieldByName(QStringLiteral("RowKey"))->AsString(), QStringLiteral("k1"));
    }

    // Opening reads the columns; the rows are read when first looked at, as the table then is, and stay
    // until a Refresh. A column added in between waits for the next opening.
    void tableReadsItsRowsWhenFirstLookedAt()
    {
        TFDTable *diario = table(QStringLiteral("DIARIO"));
        // Both changes come after Open but before any row is looked at.
        m_connection->ExecSQL(QStringLiteral("INSERT INTO DIARIO(RowKey, Concepto) VALUES ('k9', 'Después');"
                                             "ALTER TABLE DIARIO ADD COLUMN Nota MEMO"));
        // RecordCount is the first look, so it sees the inserted k9 (4 rows), while the field list
        // still lacks Nota.
        QCOMPARE(diario->RecordCount(), 4);
        QCOMPARE(diario->GetFieldNames(), QStringList({"RowKey", "Concepto", "Importe", "Fecha", "Creado"}));
        diario->Last();
        QCOMPARE(diario->FieldByName(QStringLiteral("Concepto"))->AsString(), QStringLiteral("Después"));
        m_connection->ExecSQL(QStringLiteral("DELETE FROM DIARIO WHERE RowKey = 'k9'"));
        // The rows read above stay in the dataset until a Refresh, so deleting k9 underneath still
        // leaves 4.
        QCOMPARE(diario->RecordCount(), 4);
    }

    void tablePostsInsertsUpdatesAndDeletes()
    {
        TFDTable *diario = table(QStringLiteral("DIARIO"));
        diario->Append();
        set(diario, "RowKey", QStringLiteral("k4"));
        set(diario, "Concepto", QStringLiteral("Nuevo"));
        set(diario, "Fecha", QDateTime(QDate(2020, 5, 1), QTime(10, 0)));
        diario->Post();
        // The date and time are stored as text, with milliseconds.
        QCOMPARE(scalar(QStringLiteral("SELECT Fecha FROM DIARIO WHERE RowKey = 'k4'")).toString(),
                 QStringLiteral("2020-05-01 10:00:00.000"));
        // Creado was never set, yet after Post the field shows the column default, so the posted
        // row is read back.
        QCOMPARE(diario->FieldByName(QStringLiteral("Creado"))->AsString(), QStringLiteral("ahora"));

        diario->Edit();
        set(diario, "Concepto", QStringLiteral("Cambiado"));
        set(diario, "Importe", 12.5);
        diario->Post();
        QCOMPARE(scalar(QStringLiteral("SELECT Concepto || '/' || Importe FROM DIARIO WHERE RowKey = 'k4'")).toString(),
                 QStringLiteral("Cambiado/12.5"));

        diario->Edit();
        diario->FieldByName(QStringLiteral("Importe"))->Clear();
        diario->Post();
        // Clear makes the field null, and it is written as SQL NULL rather than 0 or an empty
        // text.
        QCOMPARE(scalar(QStringLiteral("SELECT typeof(Importe) FROM DIARIO WHERE RowKey = 'k4'")).toString(), QStringLiteral("null"));

        diario->First();
        diario->Delete();
        // The first record is k1, so deleting it leaves the other three rows in insertion order.
        QCOMPARE(scalar(QStringLiteral("SELECT group_concat(RowKey) FROM DIARIO")).toString(), QStringLiteral("k2,k3,k4"));
    }

    void tableUpdateOfAVanishedRowFails()
    {
        TFDTable *diario = table(QStringLiteral("DIARIO"));
        QCOMPARE(diario->FieldByName(QStringLiteral("RowKey"))->AsString(), QStringLiteral("k1"));
        m_connection->ExecSQL(QStringLiteral("DELETE FROM DIARIO WHERE RowKey = 'k1'"));
        diario->Edit();
        set(diario, "Concepto", QStringLiteral("x"));
        // k1 was deleted underneath, so the update finds no row and Post throws.
        QVERIFY_THROWS_EXCEPTION(DataError, diario->Post());
        // The dataset stays in edit mode after the failure, keeping the pending change.
        QCOMPARE(diario->State(), TDataSet::dsEdit);
    }

    void refreshKeepsTheCurrentRecordAndFields()
    {
        TFDTable *diario = table(QStringLiteral("DIARIO"));
        diario->FieldByName(QStringLiteral("Concepto"))->setDisplayLabel(QStringLiteral("Concepto del apunte"));
        // Record 2 is k2.
        diario->setRecNo(2);
        m_connection->ExecSQL(QStringLiteral("DELETE FROM DIARIO WHERE RowKey = 'k1';"
                                             "INSERT INTO DIARIO(RowKey, Concepto) VALUES ('k0', 'Otro')"));
        // After the refresh the rows are k2, k3 and the new k0. The current record follows k2, now
        // first, and the field keeps the label set before the refresh.
        diario->Refresh();
        QCOMPARE(diario->RecordCount(), 3);
        QCOMPARE(diario->FieldByName(QStringLiteral("RowKey"))->AsString(), QStringLiteral("k2"));
        QCOMPARE(diario->RecNo(), 1);
        QCOMPARE(diario->FieldByName(QStringLiteral("Concepto"))->DisplayLabel(), QStringLiteral("Concepto del apunte"));
    }

    void closingTheConnectionClosesItsDataSets()
    {
        TFDTable *diario = table(QStringLiteral("DIARIO"));
        TFDQuery *cuentas = query(QStringLiteral("SELECT * FROM CUENTAS"));
        // Closing the connection deactivates both the table and the query opened on it.
        m_connection->Close();
        QVERIFY(!diario->Active());
        QVERIFY(!cuentas->Active());
    }

    void orderedQueryOverOneTableIsEditable()
    {
        // ORDER BY Fecha DESC puts k2 first and k1 last; a single table in FROM makes DIARIO the
        // update table.
        TFDQuery *diario = query(QStringLiteral("SELECT * FROM Diario ORDER BY Fecha DESC"));
        QCOMPARE(diario->metaObject()->className(), "TFDQuery");
        QCOMPARE(diario->UpdateTable().toUpper(), QStringLiteral("DIARIO"));
        QCOMPARE(diario->FieldByName(QStringLiteral("Fecha"))->DataType(), TFieldType::ftDateTime);
        QCOMPARE(diario->FieldByName(QStringLiteral("RowKey"))->AsString(), QStringLiteral("k2"));

        // Even the key itself changes from k2 to k2b, and the row that is updated is the one the
        // record came from, found by Concepto 'Agua' below.
        diario->Edit();
        set(diario, "RowKey", QStringLiteral("k2b"));
        set(diario, "Importe", 21);
        diario->Post();
        // Importe is a FLOAT column, so the stored 21 reads back as text as 21.0.
        QCOMPARE(scalar(QStringLiteral("SELECT RowKey || '/' || Importe FROM DIARIO WHERE Concepto = 'Agua'")).toString(),
                 QStringLiteral("k2b/21.0"));

        diario->Insert();
        set(diario, "RowKey", QStringLiteral("k9"));
        set(diario, "Concepto", QStringLiteral("Insertado"));
        diario->Post();
        // Insert places the new record at the current position, the first, and it stays there
        // after Post.
        QCOMPARE(diario->RecNo(), 1);
        QCOMPARE(scalar(QStringLiteral("SELECT Concepto || '/' || Creado FROM DIARIO WHERE RowKey = 'k9'")).toString(),
                 QStringLiteral("Insertado/ahora"));

        // Last in this order is k1, the earliest Fecha.
        diario->Last();
        diario->Delete();
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM DIARIO WHERE RowKey = 'k1'")).toInt(), 0);

        diario->Close();
        // Reopening runs the SQL again: k2b, k3 and the inserted k9, with k1 gone, make 3 rows.
        diario->Open();
        QCOMPARE(diario->RecordCount(), 3);
    }

    void queryWithoutTheKeyCannotUpdate()
    {
        // Without RowKey in the select list, the query has no way to tell which row to write.
        TFDQuery *conceptos = query(QStringLiteral("SELECT Concepto FROM DIARIO"));
        conceptos->Edit();
        set(conceptos, "Concepto", QStringLiteral("x"));
        // Post throws and the dataset stays in edit mode; after Cancel, Delete throws too, and the
        // count below confirms that nothing was written.
        QVERIFY_THROWS_EXCEPTION(DataError, conceptos->Post());
        QCOMPARE(conceptos->State(), TDataSet::dsEdit);
        conceptos->Cancel();
        QVERIFY_THROWS_EXCEPTION(DataError, conceptos->Delete());
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM DIARIO WHERE Concepto = 'x'")).toInt(), 0);
    }

    void readOnlyQueries_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("aggregate") << "SELECT MAX(Importe) AS M, COUNT(*) AS N, MAX(Concepto) AS C FROM DIARIO";
        // A join names two tables, while an aggregate and a SELECT without a table have no single
        // row to write back, so none of them gets an update table.
        QTest::newRow("join") << "SELECT d.RowKey, c.Nombre FROM DIARIO d JOIN CUENTAS c";
        QTest::newRow("no table") << "SELECT 1 AS Uno";
    }

    void readOnlyQueries()
    {
        QFETCH(QString, sql);
        TFDQuery *result = query(sql);
        QVERIFY(result->UpdateTable().isEmpty());
        result->Edit();
        result->Fields()->Fields(0)->setValue(5);
        // The buffer accepts the change to field 0, but Post has nowhere to write it and throws.
        QVERIFY_THROWS_EXCEPTION(DataError, result->Post());
        QCOMPARE(result->State(), TDataSet::dsEdit);
    }

    // A query whose text came with outside data opens only when it just reads: what else it tries is not
    // done, a file it would attach is not created, and a statement that runs past its time is stopped.
    void outsideQueries_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("refusal");   // empty: the query opens
        QTest::newRow("select") << "SELECT Concepto FROM DIARIO" << "";
        // The literals 'SELECT ' and ' FROM ' inside this DELETE check that a statement is not
        // judged by the words its text contains.
        QTest::newRow("delete") << "DELETE FROM DIARIO WHERE 'SELECT ' <> ' FROM '" << "solo puede leer";
        QTest::newRow("attach") << "ATTACH DATABASE '{file}' AS otra" << "solo puede leer";
        // Only the first statement reads, so the second must still be refused.
        QTest::newRow("attach as a second statement") << "SELECT 1; ATTACH DATABASE '{file}' AS otra" << "solo puede leer";
        QTest::newRow("vacuum into") << "VACUUM INTO '{file}'" << "solo puede leer";
        QTest::newRow("pragma") << "PRAGMA writable_schema = 1" << "solo puede leer";
        // A recursive count with no end never finishes on its own; this row must end with the stop
        // message.
        QTest::newRow("endless") << "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT COUNT(*) FROM c"
                                 << "se ha detenido";
    }
    void outsideQueries()
    {
        QFETCH(QString, sql);
        QFETCH(QString, refusal);
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("nuevo.db"));
        TFDQuery *result = dataSet<TFDQuery>();
        // {file} becomes a path in the temporary folder, and the test checks afterwards that it
        // was never created.
        result->setSQL(QString(sql).replace(QLatin1String("{file}"), file));
        try {
            ReadOnlyQuery::open(result, 300);
            QVERIFY2(refusal.isEmpty(), "opened");
            QCOMPARE(result->RecordCount(), 3);
        } catch (const DataError &error) {
            // The row must expect a refusal, and the error message must contain the expected
            // words; the message is printed when the check fails.
            QVERIFY2(!refusal.isEmpty() && error.message().contains(refusal), qPrintable(error.message()));
        }
        QVERIFY(!QFileInfo::exists(file));
        // Whether the query opened or was refused, DIARIO still has its three rows.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM DIARIO")).toInt(), 3);
        // Outside the check the program's own statements run as before.
        m_connection->ExecSQL(QStringLiteral("DELETE FROM DIARIO WHERE RowKey = 'k3'"));
        // The delete went through, so the restriction did not stay on the connection.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM DIARIO")).toInt(), 2);
    }

    void expressionColumnsTakeTheirKindFromTheirValues()
    {
        // Each column's kind comes from the value it returns: MAX(Importe) is real, COUNT an
        // integer, MAX(Concepto) and MAX(Fecha) text, x'00' a blob. The subquery filtered by WHERE
        // 0 returns NULL and reads as ftString.
        TFDQuery *result = query(QStringLiteral(
            "SELECT MAX(Importe) AS M, COUNT(*) AS N, MAX(Concepto) AS C, MAX(Fecha) AS F, x'00' AS B,"
            " (SELECT MAX(Nombre) FROM CUENTAS WHERE 0) AS Nada FROM DIARIO"));
        const QList<TFieldType> kinds = {TFieldType::ftFloat, TFieldType::ftLargeint, TFieldType::ftString,
                                         TFieldType::ftString, TFieldType::ftBlob, TFieldType::ftString};
        for (int i = 0; i < kinds.size(); ++i)
            QCOMPARE(result->Fields()->Fields(i)->DataType(), kinds.at(i));
        // The Importe values 40.5, 20 and 35 give a maximum of 40.5.
        QCOMPARE(result->FieldByName(QStringLiteral("M"))->AsFloat(), 40.5);
        QCOMPARE(result->FieldByName(QStringLiteral("N"))->AsInteger(), 3);
    }

    void parameters()
    {
        TFDQuery *result = dataSet<TFDQuery>();
        // ':nada' inside quotes is text, not a parameter, so only Minimo and hasta count.
        result->setSQL(QStringLiteral("SELECT Concepto FROM DIARIO WHERE Importe > :Minimo AND Concepto <> ':nada' AND Fecha < :hasta"));
        QCOMPARE(result->ParamCount(), 2);
        // Parameter names match regardless of case.
        result->ParamByName(QStringLiteral("minimo"))->setValue(30);
        result->SetParam(QStringLiteral("Hasta"), QDate(2020, 3, 1));
        QVERIFY_THROWS_EXCEPTION(DataError, result->ParamByName(QStringLiteral("nada")));
        result->Open();
        // Importe above 30 keeps k1 (40.5) and k3 (35), both dated before :hasta, so 2 rows.
        QCOMPARE(result->RecordCount(), 2);

        TFDQuery *update = dataSet<TFDQuery>();
        update->setSQL(QStringLiteral("UPDATE DIARIO SET Importe = :Importe WHERE RowKey = :Clave"));
        update->SetParam(QStringLiteral("Importe"), 99);
        update->SetParam(QStringLiteral("Clave"), QStringLiteral("k3"));
        update->ExecSQL();
        QCOMPARE(scalar(QStringLiteral("SELECT Importe FROM DIARIO WHERE RowKey = 'k3'")).toDouble(), 99.0);
        // An UPDATE returns no rows, so Open on it throws.
        QVERIFY_THROWS_EXCEPTION(DataError, update->Open());
    }

    void opensTwentyThousandRows()
    {
        // The recursive query inserts r1 to r20000, each dated i % 365 days after the base date.
        m_connection->ExecSQL(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000)"
            " INSERT INTO DIARIO(RowKey, Concepto, Importe, Fecha)"
            " SELECT 'r' || i, 'Concepto ' || i, i * 1.5, date('2020-01-01', '+' || (i % 365) || ' days') FROM n"));
        TFDTable *diario = table(QStringLiteral("DIARIO"));
        // 20000 generated rows plus the three from init.
        QCOMPARE(diario->RecordCount(), 20003);
        diario->Last();
        // The last row is r20000, so 20000 % 365 = 290 days are added to the base date; the field
        // shows the date day first, with slashes.
        QCOMPARE(diario->FieldByName(QStringLiteral("Fecha"))->AsString(), QStringLiteral("17/10/2020"));
    }
};

QTEST_GUILESS_MAIN(TableQueryTest)
#include "tst_tablequery.moc"

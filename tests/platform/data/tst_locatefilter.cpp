/*
 * Checks Locate, Lookup, filter expressions, index orders and posted changes on a TFDTable over a
 * six-row Movimientos table. init creates a new connection, inserts the rows and opens the table,
 * so each test starts with six visible records in natural order. The rows include one with a null
 * Cuenta, one with a null Fecha, one dated with a time of day, and two Supermercado entries that
 * differ in case. The helpers walk the visible records from First to Eof, which moves the cursor,
 * collecting Concepto or Concepto|Cuenta. Data-driven rows pair an input with its expected result,
 * including the Spanish DataError messages for malformed filters.
 */
#include "DataError.h"
#include "TFDConnection.h"
#include "TFDTable.h"

#include <QTest>

// Locate, Lookup and filters over a small table of movements.
class LocateFilterTest : public QObject {
    Q_OBJECT

private:
    TFDConnection *m_connection = nullptr;
    TFDTable *m_table = nullptr;

    // Concepto of the current record; tests use it to see where the cursor is.
    QString concepto() const { return m_table->FieldByName(QStringLiteral("Concepto"))->AsString(); }
    // Leaves the cursor at Eof, so any check on position must come before calling it.
    QStringList concepts() const
    {
        QStringList seen;
        for (m_table->First(); !m_table->Eof(); m_table->Next())
            seen << concepto();
        return seen;
    }
    // "Concepto|Cuenta" of every visible record, a null Cuenta as "-".
    QStringList conceptsAndAccounts() const
    {
        QStringList seen;
        const TField *cuenta = m_table->FieldByName(QStringLiteral("Cuenta"));
        for (m_table->First(); !m_table->Eof(); m_table->Next())
            seen << concepto() + QLatin1Char('|') + (cuenta->IsNull() ? QStringLiteral("-") : cuenta->AsString());
        return seen;
    }

private slots:
    void init()
    {
        m_connection = new TFDConnection(this);
        // In natural order Luz is record 3, where several tests start; 'O''Brien' stores a single
        // quote, and Luz alone carries a time of day.
        m_connection->ExecSQL(QStringLiteral(
            "CREATE TABLE Movimientos(Concepto NVARCHAR(50), Importe FLOAT, Fecha DATETIME, Cuenta NVARCHAR(20), Cobrado BIT);"
            "INSERT INTO Movimientos VALUES"
            " ('Alquiler', 650, '2020-01-01', 'Banco', 1),"
            " ('Supermercado', 85.4, '2020-01-15', 'Caja', 1),"
            " ('Luz', 40.25, '2020-01-15 18:30:00.000', 'Banco', 0),"
            " ('O''Brien', -10, '2020-02-03', NULL, 0),"
            " ('supermercado centro', 120, '2020-03-10', 'Caja', 0),"
            " ('Nómina', 1800, NULL, 'Banca', 1)"));
        m_table = new TFDTable(this);
        m_table->setConnection(m_connection);
        m_table->setTableName(QStringLiteral("Movimientos"));
        m_table->Open();
    }

    void cleanup()
    {
        delete m_table;
        delete m_connection;
    }

    void locate_data()
    {
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QVariant>("values");
        QTest::addColumn<int>("options");
        QTest::addColumn<QString>("found");   // empty: not found, the cursor stays on "Luz"
        // Options travel as plain ints and are wrapped into TLocateOptions in locate.
        const int insensitive = TDataSet::loCaseInsensitive, partial = TDataSet::loPartialKey;
        // Matching is exact and case-sensitive by default, so "alquiler" misses "Alquiler".
        QTest::newRow("case-sensitive miss") << "Concepto" << QVariant("alquiler") << 0 << "";
        // The search is not limited to records after the cursor: starting on Luz it still finds
        // Alquiler, record 1.
        QTest::newRow("case-insensitive") << "Concepto" << QVariant("alquiler") << insensitive << "Alquiler";
        QTest::newRow("partial") << "Concepto" << QVariant("Super") << partial << "Supermercado";
        // A case-sensitive partial "super" skips "Supermercado" and finds the lower-case record
        // further down.
        QTest::newRow("partial case-sensitive") << "Concepto" << QVariant("super") << partial << "supermercado centro";
        QTest::newRow("partial case-insensitive") << "Concepto" << QVariant("super") << (partial | insensitive) << "Supermercado";
        // Field names are separated by ";" with spaces allowed, and take a QVariantList of values
        // in the same order.
        QTest::newRow("two fields") << "Concepto; Cuenta" << QVariant(QVariantList{"luz", "BANCO"}) << insensitive << "Luz";
        // 120 matches the FLOAT value, a QDate matches a date-only Fecha, and an invalid QVariant
        // matches the null Cuenta.
        QTest::newRow("number") << "Importe" << QVariant(120) << 0 << "supermercado centro";
        QTest::newRow("date") << "Fecha" << QVariant(QDate(2020, 2, 3)) << 0 << "O'Brien";
        QTest::newRow("null") << "Cuenta" << QVariant() << 0 << "O'Brien";
        QTest::newRow("no match") << "Concepto" << QVariant("Nada") << insensitive << "";
    }

    void locate()
    {
        QFETCH(QString, fields);
        QFETCH(QVariant, values);
        QFETCH(int, options);
        QFETCH(QString, found);
        // Parks the cursor on Luz so a failed Locate can be seen to leave it there.
        m_table->setRecNo(3);
        QCOMPARE(m_table->Locate(fields, values, TDataSet::TLocateOptions(options)), !found.isEmpty());
        QCOMPARE(concepto(), found.isEmpty() ? QStringLiteral("Luz") : found);
    }

    void lookupDoesNotMove()
    {
        m_table->setRecNo(3);
        // The result fields of the first Caja match come back as a list; no match gives an invalid
        // QVariant, and the cursor stays on Luz.
        QCOMPARE(m_table->Lookup(QStringLiteral("Cuenta"), QStringLiteral("Caja"), QStringLiteral("Concepto;Importe")),
                 QVariant(QVariantList({QStringLiteral("Supermercado"), 85.4})));
        QVERIFY(!m_table->Lookup(QStringLiteral("Cuenta"), QStringLiteral("Otra"), QStringLiteral("Concepto")).isValid());
        QCOMPARE(concepto(), QStringLiteral("Luz"));
    }

    void filter_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<int>("count");
        // Text comparisons in filters ignore case, unlike Locate.
        QTest::newRow("text ignores case") << "Concepto = 'ALQUILER'" << 1;
        // "<>" keeps the null Cuenta: Alquiler, Luz, O'Brien and Nómina make 4.
        QTest::newRow("<> keeps nulls") << "Cuenta <> 'Caja'" << 4;
        QTest::newRow("!=") << "Cuenta != 'Caja'" << 4;
        QTest::newRow(">") << "Importe > 100" << 3;
        QTest::newRow("<= decimal") << "Importe <= 40.25" << 2;
        // An equal decimal is kept: 85.4 counts along with 650, 120 and 1800.
        QTest::newRow(">=") << "Importe >= 85.4" << 4;
        QTest::newRow("negative number") << "Importe < -5" << 1;
        QTest::newRow("LIKE %") << "Concepto LIKE 'super%'" << 2;
        QTest::newRow("LIKE _") << "Cuenta LIKE 'Banc_'" << 3;
        // Only the two Supermercado records end in "o", so NOT LIKE keeps the other 4.
        QTest::newRow("NOT LIKE") << "Concepto NOT LIKE '%o'" << 4;
        // With ESCAPE the next character is literal, so "Banc\_" wants an underscore no Cuenta
        // has.
        QTest::newRow("LIKE escaped _") << "Cuenta LIKE 'Banc\\_' ESCAPE '\\'" << 0;
        QTest::newRow("LIKE escaped %") << "Concepto LIKE 'Luz!%' ESCAPE '!'" << 0;
        QTest::newRow("LIKE escaped escape") << "Concepto LIKE '%!!%' ESCAPE '!'" << 0;
        // An ESCAPE character absent from the pattern changes nothing; "%Brien" still finds
        // O'Brien.
        QTest::newRow("LIKE with unused ESCAPE") << "Concepto LIKE '%Brien' ESCAPE '!'" << 1;
        // AND binds tighter: Alquiler, supermercado centro and Nómina exceed 100, and Supermercado
        // is the only collected Caja row, 4 in all.
        QTest::newRow("AND before OR") << "Importe > 100 OR Cuenta = 'Caja' AND Cobrado = TRUE" << 4;
        // With the parentheses, supermercado centro drops out as uncollected, leaving 3.
        QTest::newRow("parentheses") << "(Importe > 100 OR Cuenta = 'Caja') AND Cobrado = TRUE" << 3;
        QTest::newRow("NOT") << "NOT (Importe > 100)" << 3;
        // Keywords and field names are matched in any case, and a boolean compares with 1.
        QTest::newRow("lower-case keywords") << "concepto = 'Nómina' and cobrado = 1" << 1;
        QTest::newRow("IS NULL") << "Cuenta IS NULL" << 1;
        QTest::newRow("IS NOT NULL") << "Fecha IS NOT NULL" << 5;
        QTest::newRow("date ISO") << "Fecha >= '2020-02-01'" << 2;
        // Day-first text means 1 February: Alquiler, Supermercado and Luz; read as 2 January only
        // Alquiler would match.
        QTest::newRow("date day-first") << "Fecha < '01/02/2020'" << 3;
        // Only Supermercado matches, as Luz on the same day carries 18:30, so the time of day
        // takes part.
        QTest::newRow("date without time of day") << "Fecha = '2020-01-15'" << 1;
        QTest::newRow("bracketed name") << "[Concepto] = 'Luz'" << 1;
        QTest::newRow("doubled quote") << "Concepto = 'O''Brien'" << 1;
        // IN compares without case, so 'banco' matches both Banco rows besides the two Caja rows.
        QTest::newRow("IN") << "Cuenta IN ('Caja', 'banco')" << 4;
        // A boolean field alone is a condition: the 3 collected rows.
        QTest::newRow("boolean field alone") << "Cobrado" << 3;
        QTest::newRow("empty") << "" << 6;
    }

    void filter()
    {
        QFETCH(QString, expression);
        m_table->setFilter(expression);
        m_table->setFiltered(true);
        // RecordCount and a walk from First to Eof must agree, and switching filtering off
        // restores all six.
        QTEST(m_table->RecordCount(), "count");
        int seen = 0;
        for (m_table->First(); !m_table->Eof(); m_table->Next())
            ++seen;
        QTEST(seen, "count");
        m_table->setFiltered(false);
        QCOMPARE(m_table->RecordCount(), 6);
    }

    void invalidFilter_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("message");
        QTest::newRow("letters for a number") << "Importe = 'abc'" << "«abc» no es un valor numérico válido";
        QTest::newRow("unknown field") << "Nada = 1" << "campo 'Nada' no encontrado";
        QTest::newRow("open quote") << "Concepto = 'x" << "comilla";
        QTest::newRow("incomplete") << "Importe >" << "incompleta";
        QTest::newRow("not a date") << "Fecha = 'ayer'" << "no es una fecha válida";
        QTest::newRow("no operator") << "Concepto 'x'" << "se esperaba un operador";
        QTest::newRow("unbalanced") << "(Importe > 1" << "se esperaba ')'";
        QTest::newRow("long ESCAPE") << "Concepto LIKE 'x' ESCAPE '!!'" << "ESCAPE necesita";
        // The literal exceeds the 64-bit range; the next row is -9223372036854775809, one below
        // the smallest qint64, so both signs are checked.
        QTest::newRow("integer beyond 64 bits") << "Importe < 99999999999999999999" << "fuera del intervalo de un entero";
        QTest::newRow("negative integer beyond 64 bits") << "Importe > -9223372036854775809" << "fuera del intervalo de un entero";
        // A filter is stored with the list's layout: however it is made, parsing it stays within the stack.
        QTest::newRow("parentheses too deep") << QString(100, QLatin1Char('(')) + "Importe > 1" + QString(100, QLatin1Char(')'))
                                              << "niveles de paréntesis o NOT";
        // 100 nested NOTs hit the same nesting limit as 100 parentheses.
        QTest::newRow("NOT too deep") << QStringLiteral("NOT ").repeated(100) + "Importe > 1" << "niveles de paréntesis o NOT";
        // One condition plus 1500 more makes 1501, above the 1000 named in the message.
        QTest::newRow("too many conditions") << "Importe > 1" + QStringLiteral(" OR Importe > 1").repeated(1500) << "más de 1000 condiciones";
    }

    void invalidFilter()
    {
        QFETCH(QString, expression);
        QFETCH(QString, message);
        m_table->setFilter(expression);
        try {
            m_table->setFiltered(true);
            QFAIL("no error");
        } catch (const DataError &error) {
            QVERIFY2(error.message().contains(message), qPrintable(error.message()));
        }
        // A refused filter leaves filtering off and all six records visible.
        QVERIFY(!m_table->Filtered());
        QCOMPARE(m_table->RecordCount(), 6);
    }

    void indexOrder_data()
    {
        QTest::addColumn<QString>("names");
        QTest::addColumn<QStringList>("order");
        // Amounts ascend from -10 through 40.25, 85.4, 120 and 650 to 1800.
        QTest::newRow("number") << "Importe"
                                << QStringList{"O'Brien", "Luz", "Supermercado", "supermercado centro", "Alquiler", "Nómina"};
        QTest::newRow("number descending") << "Importe:D"
                                           << QStringList{"Nómina", "Alquiler", "supermercado centro", "Supermercado", "Luz", "O'Brien"};
        QTest::newRow("text without case") << "Concepto:A"
                                           << QStringList{"Alquiler", "Luz", "Nómina", "O'Brien", "Supermercado", "supermercado centro"};
        // The null Fecha sorts first, and the time of day puts Supermercado before Luz on 15
        // January.
        QTest::newRow("date, nulls first") << "Fecha"
                                           << QStringList{"Nómina", "Alquiler", "Supermercado", "Luz", "O'Brien", "supermercado centro"};
        // Collected rows come first, each group ordered by amount: 85.4, 650, 1800, then -10,
        // 40.25, 120.
        QTest::newRow("boolean then number") << "Cobrado:D;Importe"
                                             << QStringList{"Supermercado", "Alquiler", "Nómina", "O'Brien", "Luz", "supermercado centro"};
        // The sort is stable: Alquiler stays ahead of Luz and Supermercado ahead of supermercado
        // centro, as in natural order.
        QTest::newRow("equal keys keep their order") << "Cuenta"
                                                     << QStringList{"O'Brien", "Nómina", "Alquiler", "Luz", "Supermercado", "supermercado centro"};
        // Concepto descending within each Cuenta puts Luz before Alquiler and supermercado centro
        // before Supermercado.
        QTest::newRow("two keys") << "Cuenta; Concepto:DN"
                                  << QStringList{"O'Brien", "Nómina", "Luz", "Alquiler", "supermercado centro", "Supermercado"};
        QTest::newRow("none") << "" << QStringList{"Alquiler", "Supermercado", "Luz", "O'Brien", "supermercado centro", "Nómina"};
    }

    void indexOrder()
    {
        QFETCH(QString, names);
        QFETCH(QStringList, order);
        m_table->setRecNo(3);
        m_table->setIndexFieldNames(names);
        // Reordering keeps the cursor on the same record, Luz.
        QCOMPARE(concepto(), QStringLiteral("Luz"));
        QCOMPARE(concepts(), order);
    }

    // A posted record takes its place; the index survives a filter and a reopen; a wrong name is refused.
    void indexFollowsPostsFilterAndReopen()
    {
        m_table->setIndexFieldNames(QStringLiteral("Concepto"));
        m_table->Append();
        m_table->FieldByName(QStringLiteral("Concepto"))->setAsString(QStringLiteral("Ágata"));
        m_table->Post();
        // The posted record takes its sorted place with the cursor on it; "Ágata" goes before
        // "Alquiler", at RecNo 1.
        QCOMPARE(concepto(), QStringLiteral("Ágata"));
        QCOMPARE(m_table->RecNo(), 1);
        m_table->Locate(QStringLiteral("Concepto"), QStringLiteral("Luz"));
        m_table->Edit();
        m_table->FieldByName(QStringLiteral("Concepto"))->setAsString(QStringLiteral("Zumo"));
        m_table->Post();
        QCOMPARE(concepto(), QStringLiteral("Zumo"));
        // Renaming Luz to Zumo moves it to the end, RecNo 7 of seven.
        QCOMPARE(m_table->RecNo(), 7);

        m_table->setFilter(QStringLiteral("Cuenta = 'Caja' OR Cuenta IS NULL"));
        m_table->setFiltered(true);
        // Ágata was posted without a Cuenta, so the IS NULL branch keeps it, and the filtered rows
        // stay in Concepto order.
        QCOMPARE(concepts(), QStringList({"Ágata", "O'Brien", "Supermercado", "supermercado centro"}));
        m_table->setFiltered(false);
        m_table->Close();
        m_table->Open();
        // After the reopen the table's rows, both posted changes included, come back in Concepto
        // order.
        QCOMPARE(concepts(), QStringList({"Ágata", "Alquiler", "Nómina", "O'Brien", "Supermercado",
                                          "supermercado centro", "Zumo"}));

        QVERIFY_THROWS_EXCEPTION(DataError, m_table->setIndexFieldNames(QStringLiteral("Nada:D")));
        QVERIFY_THROWS_EXCEPTION(DataError, m_table->setIndexFieldNames(QStringLiteral("Importe:X")));
        // Both refused names leave the previous index in place.
        QCOMPARE(m_table->IndexFieldNames(), QStringLiteral("Concepto"));
    }

    // Edits, deletes and dropped changes under an index and a filter reach the record they were made on,
    // in memory and in the table; an empty text stays apart from a null.
    void changesReachTheirRecord_data()
    {
        QTest::addColumn<QString>("index");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("stored");
        // Natural order as Concepto|Cuenta with the null shown as "-"; without and replaced derive
        // each row's expected stored list from it.
        const QStringList all{"Alquiler|Banco", "Supermercado|Caja", "Luz|Banco", "O'Brien|-", "supermercado centro|Caja",
                              "Nómina|Banca"};
        const auto without = [&all](const QString &row) {
            QStringList rows = all;
            rows.removeOne(row);
            return rows;
        };
        const auto replaced = [&all](const QString &row, const QString &by) {
            QStringList rows = all;
            rows.replace(rows.indexOf(row), by);
            return rows;
        };
        // The edited Luz moves last under the Concepto index, while in stored order it keeps Luz's
        // place.
        QTest::newRow("edit under an index")
            << "Concepto" << "" << "Luz" << "edit"
            << QStringList{"Alquiler|Banco", "Nómina|Banca", "O'Brien|-", "Supermercado|Caja", "supermercado centro|Caja", "Zumo|"}
            << replaced("Luz|Banco", "Zumo|");
        QTest::newRow("edit cancelled under an index")
            << "Concepto:D" << "" << "Luz" << "cancel"
            << QStringList{"supermercado centro|Caja", "Supermercado|Caja", "O'Brien|-", "Nómina|Banca", "Luz|Banco", "Alquiler|Banco"}
            << all;
        // The empty Cuenta no longer satisfies IS NULL, so the filtered view ends up empty.
        QTest::newRow("edit of a null to empty leaves the filter")
            << "" << "Cuenta IS NULL" << "O'Brien" << "edit" << QStringList{} << replaced("O'Brien|-", "Zumo|");
        // Only the located Luz is deleted, although Alquiler matches the filter too.
        QTest::newRow("delete under a filter")
            << "" << "Cuenta = 'Banco'" << "Luz" << "delete" << QStringList{"Alquiler|Banco"} << without("Luz|Banco");
        QTest::newRow("delete under an index and a filter")
            << "Concepto:D" << "Cuenta = 'Caja' OR Cuenta IS NULL" << "Supermercado" << "delete"
            << QStringList{"supermercado centro|Caja", "O'Brien|-"} << without("Supermercado|Caja");
        // Cancelling the insert adds nothing; the view shows the two Caja rows in Concepto order.
        QTest::newRow("insert cancelled under an index and a filter")
            << "Concepto" << "Cuenta = 'Caja'" << "supermercado centro" << "insert"
            << QStringList{"Supermercado|Caja", "supermercado centro|Caja"} << all;
    }

    void changesReachTheirRecord()
    {
        QFETCH(QString, index);
        QFETCH(QString, filter);
        QFETCH(QString, target);
        QFETCH(QString, action);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, stored);
        m_table->setIndexFieldNames(index);
        m_table->setFilter(filter);
        m_table->setFiltered(!filter.isEmpty());
        // The target must be found within the filtered, indexed view before acting on it.
        QVERIFY(m_table->Locate(QStringLiteral("Concepto"), target));
        if (action == QLatin1String("delete")) {
            m_table->Delete();
        } else if (action == QLatin1String("insert")) {
            m_table->Insert();
            m_table->FieldByName(QStringLiteral("Concepto"))->setAsString(QStringLiteral("Aaa"));
            m_table->FieldByName(QStringLiteral("Cuenta"))->setAsString(QStringLiteral("Caja"));
            m_table->Cancel();
        } else {
            m_table->Edit();
            m_table->FieldByName(QStringLiteral("Concepto"))->setAsString(QStringLiteral("Zumo"));
            // QString("") is empty but not null, so the record reads back as "Zumo|" rather than
            // "Zumo|-".
            m_table->FieldByName(QStringLiteral("Cuenta"))->setAsString(QString(""));
            if (action == QLatin1String("cancel"))
                m_table->Cancel();
            else
                m_table->Post();
        }
        QCOMPARE(conceptsAndAccounts(), shown);

        // Every record in memory, then as read again from the table.
        m_table->setFiltered(false);
        // Clearing the index returns to natural order so stored can be compared by position.
        m_table->setIndexFieldNames(QString());
        QCOMPARE(conceptsAndAccounts(), stored);
        m_table->Close();
        m_table->Open();
        QCOMPARE(conceptsAndAccounts(), stored);
    }

    void filterFollowsTextAndPostedValues()
    {
        m_table->Close();
        m_table->setFilter(QStringLiteral("Cuenta = 'Caja'"));
        m_table->setFiltered(true);
        // A filter set while the table is closed takes effect on Open: the two Caja rows, starting
        // at Supermercado.
        m_table->Open();
        QCOMPARE(m_table->RecordCount(), 2);
        QCOMPARE(concepto(), QStringLiteral("Supermercado"));

        m_table->Edit();
        m_table->FieldByName(QStringLiteral("Cuenta"))->setAsString(QStringLiteral("Banco"));
        m_table->Post();
        // A posted value that fails the filter removes the record from view, and the cursor moves
        // on to supermercado centro.
        QCOMPARE(m_table->RecordCount(), 1);
        QCOMPARE(concepto(), QStringLiteral("supermercado centro"));

        m_table->setFilter(QStringLiteral("Cobrado"));
        // Changing the text while filtered applies it at once: Cobrado alone keeps 3.
        QCOMPARE(m_table->RecordCount(), 3);
        // setFilter itself refuses malformed text, and the previous filter stays in force.
        QVERIFY_THROWS_EXCEPTION(DataError, m_table->setFilter(QStringLiteral("Cobrado =")));
        QCOMPARE(m_table->Filter(), QStringLiteral("Cobrado"));
        QCOMPARE(m_table->RecordCount(), 3);
        m_table->Edit();
        m_table->FieldByName(QStringLiteral("Cobrado"))->setAsBoolean(false);
        m_table->Post();
        // Posting false takes the current record out of the Cobrado filter, leaving 2.
        QCOMPARE(m_table->RecordCount(), 2);
    }
};

QTEST_GUILESS_MAIN(LocateFilterTest)
#include "tst_locatefilter.moc"

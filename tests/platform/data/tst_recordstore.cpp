/*
 * Writes values of each kind into RecordStore records and reads them back, checking that the kind,
 * the value and, for floats, the sign come back unchanged. It also checks that repeated UTF-8
 * texts stay separate per record and that a row id belongs to one record. Each test builds its own
 * store and uses field indexes below the number passed to its constructor.
 */
#include "RecordStore.h"

#include <QDate>
#include <QTest>

#include <cmath>
#include <limits>

// Values kept in records read back as they were written, whatever their kind and size, and texts that
// many records share stay each record's own.
class RecordStoreTest : public QObject {
    Q_OBJECT

private slots:
    void valuesReadBackAsWritten_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("null") << QVariant();
        QTest::newRow("int min") << QVariant(std::numeric_limits<int>::min());
        QTest::newRow("int max") << QVariant(std::numeric_limits<int>::max());
        // The four rows around 1 << 46 = 70368744177664 test values just inside and just outside
        // ±2^46 from both sides, next to the qlonglong minimum.
        QTest::newRow("large, smallest in place") << QVariant(-(qlonglong(1) << 46));
        QTest::newRow("large, largest in place") << QVariant((qlonglong(1) << 46) - 1);
        QTest::newRow("large, just beyond") << QVariant(qlonglong(1) << 46);
        QTest::newRow("large, negative beyond") << QVariant(-(qlonglong(1) << 46) - 1);
        QTest::newRow("large, min") << QVariant(std::numeric_limits<qlonglong>::min());
        QTest::newRow("float") << QVariant(-1234.25);
        // QCOMPARE treats -0.0 as equal to 0.0, so the sign is checked separately in the test.
        QTest::newRow("negative zero") << QVariant(-0.0);
        QTest::newRow("infinity") << QVariant(-std::numeric_limits<double>::infinity());
        QTest::newRow("smallest denormal") << QVariant(std::numeric_limits<double>::denorm_min());
        QTest::newRow("true") << QVariant(true);
        QTest::newRow("false") << QVariant(false);
        QTest::newRow("empty text") << QVariant(QString(""));
        QTest::newRow("text") << QVariant(QStringLiteral("Panadería Peña 🥖"));
        QTest::newRow("empty bytes") << QVariant(QByteArray(""));
        QTest::newRow("bytes") << QVariant(QByteArray("\0\1\2\xff", 4));
        QTest::newRow("other") << QVariant(QDate(2020, 10, 6));
    }
    void valuesReadBackAsWritten()
    {
        QFETCH(QVariant, value);
        RecordStore store(2);
        const int record = store.append();
        store.set(record, 1, value);
        const QVariant read = store.value(record, 1).toVariant();
        // Comparing type ids first catches a value that compares equal but comes back as another
        // kind, such as an int read back as a qlonglong.
        QCOMPARE(read.typeId(), value.typeId());
        QCOMPARE(read, value);
        if (value.typeId() == QMetaType::Double)
            QCOMPARE(std::signbit(read.toDouble()), std::signbit(value.toDouble()));
        // Field 0 was never set, so writing field 1 must leave its neighbour null.
        QVERIFY(store.value(record, 0).isNull());
    }

    // NaN compares unequal to itself, so it cannot go through the data-driven test; the kind and
    // isnan are checked instead.
    void notANumber()
    {
        RecordStore store(1);
        store.setFloat(store.append(), 0, -std::numeric_limits<double>::quiet_NaN());
        QCOMPARE(store.value(0, 0).kind(), StoredValue::Kind::Float);
        QVERIFY(std::isnan(store.value(0, 0).toDouble()));
    }

    // Texts read from UTF-8 that records repeat: each reads as its own, and changing one changes no other.
    void repeatedTextsStayEachRecordsOwn()
    {
        RecordStore store(1);
        const QList<QByteArray> texts = {"Banco", "Caja", "Banco", "Ñandú", "Nandu", "Ñandú", "", "Banco"};
        for (const QByteArray &text : texts)
            store.setUtf8(store.append(), 0, text);
        // Record 0 starts as "Banco", like records 2 and 7, so overwriting it shows whether they
        // kept their own copy.
        store.setText(0, 0, u"Tarjeta");
        for (int record = 1; record < texts.size(); ++record)
            QCOMPARE(store.value(record, 0).toString(), QString::fromUtf8(texts.at(record)));
        QCOMPARE(store.value(0, 0).toString(), QStringLiteral("Tarjeta"));
        // Record 6 holds the empty text, which must stay a text rather than read as null.
        QVERIFY(store.value(6, 0).isText());
    }

    void rowIds()
    {
        RecordStore store(1);
        store.append();
        store.append();
        // A new record starts with row id 0; setting record 1's must not touch record 0 or the
        // record appended after it.
        QCOMPARE(store.rowId(1), 0);
        store.setRowId(1, 42);
        store.append();
        QCOMPARE(store.rowId(0), 0);
        QCOMPARE(store.rowId(1), 42);
        QCOMPARE(store.rowId(2), 0);
    }
};

QTEST_GUILESS_MAIN(RecordStoreTest)
#include "tst_recordstore.moc"

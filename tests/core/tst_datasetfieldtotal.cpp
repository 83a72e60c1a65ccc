#include "DataSetFieldTotal.h"
#include "TClientDataSet.h"
#include "TField.h"

#include <QTest>

// The total of one field over the records a dataset shows, as posts, deletes, filters and reopenings
// change them: each step's total is exact to the cent, as if every record were summed again.
class TestDataSetFieldTotal : public QObject {
    Q_OBJECT

private:
    TClientDataSet *m_dataSet = nullptr;
    DataSetFieldTotal *m_total = nullptr;

    void append(const QVariant &amount)
    {
        m_dataSet->Append();
        m_dataSet->FieldByName(QStringLiteral("Importe"))->setValue(amount);
        m_dataSet->Post();
    }
    void setCurrent(const QVariant &amount)
    {
        m_dataSet->Edit();
        m_dataSet->FieldByName(QStringLiteral("Importe"))->setValue(amount);
        m_dataSet->Post();
    }
    // The total, or an invalid variant when it is empty.
    QVariant total()
    {
        const DecimalTotal total = m_total->Total();
        return total.IsEmpty() ? QVariant() : QVariant(total.Value());
    }

private slots:
    void init()
    {
        m_dataSet = new TClientDataSet(this);
        m_dataSet->AddFieldDef(QStringLiteral("Clave"), TFieldType::ftString, 10);
        m_dataSet->AddFieldDef(QStringLiteral("Importe"), TFieldType::ftFloat);
        m_dataSet->CreateDataSet();
        m_total = new DataSetFieldTotal(m_dataSet, QStringLiteral("Importe"), this);
        for (const QVariant &amount : {QVariant(10.0), QVariant(-4.0), QVariant()})
            append(amount);
    }
    void cleanup()
    {
        delete m_total;
        delete m_dataSet;
    }

    void followsPostsAndDeletes()
    {
        QCOMPARE(total(), QVariant(6.0));
        append(0.1);
        append(0.2);
        QCOMPARE(total(), QVariant(6.3));
        m_dataSet->First();
        setCurrent(-0.3);                 // 10 out, -0.3 in
        QCOMPARE(total(), QVariant(-4.0));
        m_dataSet->Next();
        m_dataSet->Delete();              // -4 out
        QCOMPARE(total(), QVariant(0.0));
        setCurrent(5.0);                  // an entry without amount gains one
        QCOMPARE(total(), QVariant(5.0));
        m_dataSet->Edit();
        m_dataSet->FieldByName(QStringLiteral("Importe"))->setValue(99.0);
        m_dataSet->Cancel();              // nothing posted, nothing changes
        QCOMPARE(total(), QVariant(5.0));
        m_dataSet->Append();
        m_dataSet->FieldByName(QStringLiteral("Importe"))->setValue(1.0);
        m_dataSet->Cancel();
        QCOMPARE(total(), QVariant(5.0));
        while (!m_dataSet->IsEmpty())
            m_dataSet->Delete();
        QCOMPARE(total(), QVariant());
    }

    // Only the records the filter lets through count: one that a change takes out of view takes its
    // amount with it, and switching the filter off counts every record again.
    void followsTheFilter_data()
    {
        QTest::addColumn<QString>("order");
        QTest::newRow("read order") << QString();
        QTest::newRow("sorted") << QStringLiteral("Importe");
    }
    void followsTheFilter()
    {
        QFETCH(QString, order);
        m_dataSet->setIndexFieldNames(order);
        m_dataSet->setFilter(QStringLiteral("Importe > 0"));
        m_dataSet->setFiltered(true);
        QCOMPARE(total(), QVariant(10.0));
        append(2.5);
        append(-1.0);                     // posted out of view
        QCOMPARE(total(), QVariant(12.5));
        QVERIFY(m_dataSet->Locate(QStringLiteral("Importe"), 10.0));
        setCurrent(-10.0);                // leaves the view
        QCOMPARE(total(), QVariant(2.5));
        m_dataSet->setFiltered(false);
        QCOMPARE(total(), QVariant(-12.5));
        m_dataSet->Close();
        QCOMPARE(total(), QVariant());
    }
};

QTEST_GUILESS_MAIN(TestDataSetFieldTotal)
#include "tst_datasetfieldtotal.moc"

/*
 * Runs the TClientDataSet cursor, edit/insert state and event handling through Qt Test slots. init
 * builds a fresh in-memory dataset with the records A, B and C in the Nombre field before every
 * slot, and cleanup deletes it. The names() and current() helpers read the Nombre field back,
 * expectError checks thrown DataError messages, and recordEvents logs every dataset signal into
 * m_events so that order can be compared.
 */
#include "DataError.h"
#include "EAbort.h"
#include "TClientDataSet.h"

#include <QTest>

#include <functional>

// The cursor, the edit and insert state machine and the events of a dataset, on a memory dataset
// holding the names A, B, C.
class DataSetStateTest : public QObject {
    Q_OBJECT

private:
    // The dataset is parented to the test object but deleted explicitly in cleanup, so each slot
    // starts from a new one.
    TClientDataSet *m_data = nullptr;

    QStringList names() const
    {
        QStringList result;
        const int recNo = m_data->RecNo();
        // Walking the records moves the cursor, so the position is saved before and restored
        // after.
        for (m_data->First(); !m_data->Eof(); m_data->Next())
            result << m_data->FieldByName(QStringLiteral("Nombre"))->AsString();
        // Restoring RecNo lets callers check current() after names() and still see the same
        // record.
        m_data->setRecNo(recNo);
        return result;
    }

    QString current() const { return m_data->FieldByName(QStringLiteral("Nombre"))->AsString(); }

    static void expectError(const std::function<void()> &operation, const QString &message)
    {
        try {
            operation();
            QFAIL("no error");
        } catch (const DataError &error) {
            // The check only needs the message to contain the expected text, so a fragment such as
            // "vacío" is enough.
            QVERIFY2(error.message().contains(message), qPrintable(error.message()));
        }
    }

    void recordEvents()
    {
        const QList<QPair<QString, void (TDataSet::*)(TDataSet *)>> signalList = {
            {"BeforeInsert", &TDataSet::BeforeInsert}, {"AfterInsert", &TDataSet::AfterInsert},
            {"BeforeEdit", &TDataSet::BeforeEdit},     {"AfterEdit", &TDataSet::AfterEdit},
            {"BeforePost", &TDataSet::BeforePost},     {"AfterPost", &TDataSet::AfterPost},
            {"BeforeCancel", &TDataSet::BeforeCancel}, {"AfterCancel", &TDataSet::AfterCancel},
            {"BeforeDelete", &TDataSet::BeforeDelete}, {"AfterDelete", &TDataSet::AfterDelete},
            {"AfterScroll", &TDataSet::AfterScroll},   {"OnNewRecord", &TDataSet::OnNewRecord}};
        // The structured binding is copied into name because C++17 lambdas can't capture
        // structured bindings directly.
        for (const auto &[name, signal] : signalList)
            connect(m_data, signal, this, [this, name = name] { m_events << name; });
    }

    // Collects signal names in emission order; init clears it.
    QStringList m_events;

private slots:
    void init()
    {
        m_events.clear();
        m_data = new TClientDataSet(this);
        m_data->AddFieldDef(QStringLiteral("Nombre"), TFieldType::ftString, 20);
        m_data->AddFieldDef(QStringLiteral("Importe"), TFieldType::ftFloat);
        m_data->CreateDataSet();
        for (const char *name : {"A", "B", "C"}) {
            m_data->Append();
            m_data->FieldByName(QStringLiteral("Nombre"))->setAsString(QString::fromLatin1(name));
            m_data->Post();
        }
        m_data->First();
    }

    void cleanup() { delete m_data; }

    void navigationSetsBofAndEof()
    {
        QVERIFY(m_data->Bof());
        QVERIFY(!m_data->Eof());
        m_data->Next();
        m_data->Next();
        QCOMPARE(current(), QStringLiteral("C"));
        QVERIFY(!m_data->Eof());
        m_data->Next();
        QVERIFY(m_data->Eof());
        // Moving past the last record sets Eof but leaves RecNo at 3.
        QCOMPARE(m_data->RecNo(), 3);
        // MoveBy returns the distance actually moved: from record 3 it can only go back 2, and
        // landing on the first record sets Bof.
        QCOMPARE(m_data->MoveBy(-10), -2);
        QVERIFY(m_data->Bof());
        m_data->Last();
        // Last sets Eof as well as moving to the final record.
        QVERIFY(m_data->Eof());
        m_data->setRecNo(2);
        QCOMPARE(current(), QStringLiteral("B"));
        QVERIFY(!m_data->Bof() && !m_data->Eof());

        m_data->EmptyDataSet();
        QVERIFY(m_data->IsEmpty());
        QVERIFY(m_data->Bof() && m_data->Eof());
        // On an empty dataset Bof and Eof both hold and RecNo is 0.
        QCOMPARE(m_data->RecNo(), 0);
    }

    void insertGoesBeforeTheCurrentRecordAndStaysThere()
    {
        m_data->setRecNo(2);
        // The new record takes position 2 and counts at once, giving RecordCount 4; B moves to
        // position 3.
        m_data->Insert();
        QCOMPARE(m_data->State(), TDataSet::dsInsert);
        QCOMPARE(m_data->RecNo(), 2);
        QCOMPARE(m_data->RecordCount(), 4);
        m_data->FieldByName(QStringLiteral("Nombre"))->setAsString(QStringLiteral("X"));
        m_data->Post();
        QCOMPARE(m_data->State(), TDataSet::dsBrowse);
        QCOMPARE(m_data->RecNo(), 2);
        QCOMPARE(names(), QStringList({"A", "X", "B", "C"}));

        m_data->Append();
        // Append puts the new record after the four existing ones, at position 5.
        QCOMPARE(m_data->RecNo(), 5);
        m_data->FieldByName(QStringLiteral("Nombre"))->setAsString(QStringLiteral("Z"));
        m_data->Post();
        QCOMPARE(names(), QStringList({"A", "X", "B", "C", "Z"}));
    }

    void cancelUndoesInsertAndEdit()
    {
        m_data->setRecNo(2);
        m_data->Insert();
        m_data->FieldByName(QStringLiteral("Nombre"))->setAsString(QStringLiteral("X"));
        // Cancelling an insert removes the pending record and returns to B, the record it was
        // inserted before.
        m_data->Cancel();
        QCOMPARE(names(), QStringList({"A", "B", "C"}));
        QCOMPARE(current(), QStringLiteral("B"));

        m_data->Edit();
        m_data->FieldByName(QStringLiteral("Nombre"))->setAsString(QStringLiteral("Y"));
        QVERIFY(m_data->Modified());
        m_data->Cancel();
        QCOMPARE(current(), QStringLiteral("B"));
        QVERIFY(!m_data->Modified());
    }

    void deleteMovesToTheNextOrToThePreviousAtTheEnd()
    {
        m_data->setRecNo(2);
        // Deleting B moves to the next record, C. Deleting C, the last record, moves back to A and
        // sets Eof.
        m_data->Delete();
        QCOMPARE(current(), QStringLiteral("C"));
        m_data->Delete();
        QCOMPARE(current(), QStringLiteral("A"));
        QVERIFY(m_data->Eof());
        m_data->Delete();
        QVERIFY(m_data->IsEmpty());
        // Deleting from an empty dataset raises an error mentioning that it is empty.
        expectError([this] { m_data->Delete(); }, QStringLiteral("vacío"));
    }

    void deleteLoopEndsAtEof()
    {
        m_data->First();
        // Delete already advances, so Next runs only for a kept record. Trace: A is deleted and
        // the cursor lands on B; B is kept and Next goes to C; C is deleted, the cursor falls back
        // to B with Eof set, and the loop ends.
        while (!m_data->Eof()) {
            if (current() != QLatin1String("B"))
                m_data->Delete();
            else
                m_data->Next();
        }
        QCOMPARE(names(), QStringList({"B"}));
    }

    void movingPostsAPendingEdit()
    {
        m_data->Edit();
        m_data->FieldByName(QStringLiteral("Nombre"))->setAsString(QStringLiteral("A2"));
        // Moving off a record in edit state posts the change first.
        m_data->Next();
        QCOMPARE(m_data->State(), TDataSet::dsBrowse);
        QCOMPARE(names(), QStringList({"A2", "B", "C"}));
    }

    void editOfAnEmptyDataSetInserts()
    {
        m_data->EmptyDataSet();
        // Edit on an empty dataset has no record to edit, so it enters insert state.
        m_data->Edit();
        QCOMPARE(m_data->State(), TDataSet::dsInsert);
    }

    void stateErrors()
    {
        TField *name = m_data->FieldByName(QStringLiteral("Nombre"));
        // Writing a field in browse state is refused.
        expectError([name] { name->setAsString(QStringLiteral("x")); },
                    QStringLiteral("El conjunto de datos no está en modo de edición o inserción"));
        name->setReadOnly(true);
        m_data->Edit();
        // A read-only field is refused even in edit state.
        expectError([name] { name->setAsString(QStringLiteral("x")); }, QStringLiteral("no se puede modificar"));
        m_data->Cancel();
        expectError([this] { m_data->FieldByName(QStringLiteral("Nada")); }, QStringLiteral("Campo 'Nada' no encontrado"));
        QVERIFY(!m_data->FindField(QStringLiteral("Nada")));
        // FindField returns null for an unknown name instead of throwing, and it ignores case.
        QCOMPARE(m_data->FindField(QStringLiteral("nombre")), name);
        m_data->Close();
        expectError([this] { m_data->Next(); }, QStringLiteral("cerrado"));
        expectError([this] { m_data->Edit(); }, QStringLiteral("cerrado"));
    }

    void requiredFieldBlocksThePost()
    {
        TClientDataSet data;
        data.AddFieldDef(QStringLiteral("Clave"), TFieldType::ftString, 10, true);
        data.CreateDataSet();
        data.Append();
        // A required field left empty blocks Post, and the dataset stays in insert state so the
        // value can still be filled in.
        expectError([&data] { data.Post(); }, QStringLiteral("El campo 'Clave' debe tener un valor"));
        QCOMPARE(data.State(), TDataSet::dsInsert);
        data.FieldByName(QStringLiteral("Clave"))->setAsString(QStringLiteral("k"));
        data.Post();
        QCOMPARE(data.RecordCount(), 1);
    }

    void eventsComeInOrder()
    {
        recordEvents();
        m_data->Edit();
        m_data->Post();
        m_data->Insert();
        m_data->Cancel();
        m_data->Last();
        m_data->Delete();
        // Edit and Post fire no scroll. Insert, Cancel, Last and Delete each end with one
        // AfterScroll, and OnNewRecord comes between BeforeInsert and AfterInsert.
        QCOMPARE(m_events, QStringList({"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost", "BeforeInsert", "OnNewRecord",
                                         "AfterInsert", "AfterScroll", "BeforeCancel", "AfterCancel", "AfterScroll",
                                         "AfterScroll", "BeforeDelete", "AfterDelete", "AfterScroll"}));
    }

    void newRecordHandlerSetsDefaults()
    {
        connect(m_data, &TDataSet::OnNewRecord, this,
                [](TDataSet *dataSet) { dataSet->FieldByName(QStringLiteral("Importe"))->setAsFloat(1.5); });
        m_data->Append();
        QCOMPARE(m_data->FieldByName(QStringLiteral("Importe"))->AsFloat(), 1.5);
        // Values set in OnNewRecord count as defaults and do not mark the record modified.
        QVERIFY(!m_data->Modified());
    }

    void abortInABeforeHandlerAbandonsTheOperation()
    {
        const auto abort = connect(m_data, &TDataSet::BeforePost, this, [] { throw EAbort(); });
        connect(m_data, &TDataSet::BeforeDelete, this, [] { throw EAbort(); });
        m_data->Edit();
        m_data->FieldByName(QStringLiteral("Nombre"))->setAsString(QStringLiteral("A2"));
        // The EAbort from BeforePost is absorbed, so Post returns normally while the record stays
        // in edit state with its new value.
        m_data->Post();
        QCOMPARE(m_data->State(), TDataSet::dsEdit);
        QCOMPARE(current(), QStringLiteral("A2"));
        // Next must post first; that post is aborted too, so the cursor stays on record 1.
        m_data->Next();
        QCOMPARE(m_data->RecNo(), 1);
        disconnect(abort);
        m_data->Post();
        QCOMPARE(m_data->State(), TDataSet::dsBrowse);

        // The BeforeDelete handler is still connected, so the delete is abandoned and all 3
        // records remain.
        m_data->Delete();
        QCOMPARE(m_data->RecordCount(), 3);
    }

    void scriptsSeeTheClassesAndState()
    {
        // Class names, properties and the invokable Edit are reached through the meta-object
        // system, as a script would reach them.
        QCOMPARE(m_data->metaObject()->className(), "TClientDataSet");
        QCOMPARE(m_data->FieldByName(QStringLiteral("Nombre"))->metaObject()->className(), "TField");
        QCOMPARE(m_data->property("RecordCount").toInt(), 3);
        QVERIFY(m_data->setProperty("RecNo", 3));
        QCOMPARE(current(), QStringLiteral("C"));
        QVERIFY(QMetaObject::invokeMethod(m_data, "Edit"));
        QCOMPARE(m_data->property("State").value<TDataSet::TDataSetState>(), TDataSet::dsEdit);
    }
};

QTEST_GUILESS_MAIN(DataSetStateTest)
#include "tst_datasetstate.moc"

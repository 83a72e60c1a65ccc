/*
 * Exercises a TDataSource and a TDataSetModel attached to a three-row TClientDataSet, under the
 * Spanish locale. Each test gets a new dataset from init, holding N1 to N3 with amounts 1.5, 3 and
 * 4.5 and parked on the first record; cleanup deletes the source before the dataset. QSignalSpy
 * counters record DataChange, StateChange and UpdateData to show which edits, scrolls and state
 * changes reach the source and in what order against BeforePost. They also show how nested
 * DisableControls holds those notifications back, and how the model's rows, cells and reset
 * signals follow filters, edits, appends and Close.
 */
#include "TClientDataSet.h"
#include "TDataSetModel.h"
#include "TDataSource.h"

#include <QAbstractItemModelTester>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>

// Notifications through data sources and the table model over a dataset.
class DataSourceTest : public QObject {
    Q_OBJECT

private:
    TClientDataSet *m_data = nullptr;
    TDataSource *m_source = nullptr;

    TField *field(const char *name) const { return m_data->FieldByName(QString::fromLatin1(name)); }

private slots:
    // The decimal comma expected by the model test ("1,5") comes from this default locale.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain)); }

    void init()
    {
        m_data = new TClientDataSet(this);
        m_data->AddFieldDef(QStringLiteral("Nombre"), TFieldType::ftString, 20);
        m_data->AddFieldDef(QStringLiteral("Importe"), TFieldType::ftFloat);
        m_data->CreateDataSet();
        // Amounts are i * 1.5, so 1.5, 3 and 4.5; a later filter "Importe > 2" keeps N2 and N3.
        for (int i = 1; i <= 3; ++i) {
            m_data->Append();
            field("Nombre")->setAsString(QStringLiteral("N%1").arg(i));
            field("Importe")->setAsFloat(i * 1.5);
            m_data->Post();
        }
        // Every test assumes the cursor starts on N1.
        m_data->First();
        m_source = new TDataSource(this);
        m_source->setDataSet(m_data);
    }

    void cleanup()
    {
        delete m_source;
        delete m_data;
    }

    void forwardsFieldRecordAndStateChanges()
    {
        QSignalSpy data(m_source, &TDataSource::DataChange);
        QSignalSpy state(m_source, &TDataSource::StateChange);
        QSignalSpy update(m_source, &TDataSource::UpdateData);
        m_data->Edit();
        field("Nombre")->setAsString(QStringLiteral("x"));
        // Editing one field gives one StateChange into edit mode and one DataChange carrying that
        // very field.
        QCOMPARE(state.count(), 1);
        QCOMPARE(data.count(), 1);
        QCOMPARE(data.at(0).at(0).value<TField *>(), field("Nombre"));
        m_data->Post();
        // Post asks attached controls to write back through UpdateData exactly once.
        QCOMPARE(update.count(), 1);
        m_data->Next();
        // A scroll arrives as a DataChange with a null field rather than a particular field.
        QCOMPARE(data.last().at(0).value<TField *>(), nullptr);
        QCOMPARE(m_source->State(), TDataSet::dsBrowse);

        // A disabled source drops the dataset's notifications and reports dsInactive even though
        // the dataset stays open.
        m_source->setEnabled(false);
        data.clear();
        m_data->Next();
        QCOMPARE(data.count(), 0);
        QCOMPARE(m_source->State(), TDataSet::dsInactive);
    }

    void updateDataComesBeforeBeforePost()
    {
        QStringList order;
        // Plays a control writing back its pending value; it must run before BeforePost so that
        // handler and Post see the written value.
        connect(m_source, &TDataSource::UpdateData, this, [&] {
            order << "UpdateData";
            field("Nombre")->setAsString(QStringLiteral("from control"));
        });
        connect(m_data, &TDataSet::BeforePost, this, [&] { order << "BeforePost"; });
        m_data->Edit();
        m_data->Post();
        QCOMPARE(order, QStringList({"UpdateData", "BeforePost"}));
        QCOMPARE(field("Nombre")->AsString(), QStringLiteral("from control"));
    }

    void nothingArrivesWhileControlsAreDisabled()
    {
        QSignalSpy data(m_source, &TDataSource::DataChange);
        QSignalSpy state(m_source, &TDataSource::StateChange);
        QSignalSpy scroll(m_data, &TDataSet::AfterScroll);
        // DisableControls nests, so after two calls the first EnableControls leaves controls
        // disabled.
        m_data->DisableControls();
        m_data->DisableControls();
        for (m_data->First(); !m_data->Eof(); m_data->Next()) {
            m_data->Edit();
            field("Importe")->setAsFloat(0);
            m_data->Post();
        }
        m_data->EnableControls();
        QVERIFY(m_data->ControlsDisabled());
        QCOMPARE(data.count(), 0);
        QCOMPARE(state.count(), 0);
        // AfterScroll is a dataset event and keeps firing while controls are disabled; only source
        // notifications are held back.
        QVERIFY(scroll.count() > 0);
        m_data->EnableControls();
        QVERIFY(!m_data->ControlsDisabled());
        // Re-enabling sends a single DataChange with a null field and a single StateChange, not
        // one per edit or scroll made meanwhile.
        QCOMPARE(data.count(), 1);
        QCOMPARE(data.at(0).at(0).value<TField *>(), nullptr);
        QCOMPARE(state.count(), 1);
    }

    void modelShowsTheVisibleRecords()
    {
        TDataSetModel model;
        // QAbstractItemModelTester checks the model's signals and indexes for consistency on every
        // change below.
        QAbstractItemModelTester tester(&model);
        model.setDataSet(m_data);
        field("Importe")->setDisplayLabel(QStringLiteral("Importe (€)"));
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.columnCount(), 2);
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Importe (€)"));
        // Row 1 holds 3.0, shown without decimals; row 0 shows 1.5 with the Spanish comma, while
        // the edit role keeps the raw double.
        QCOMPARE(model.index(1, 1).data().toString(), QStringLiteral("3"));
        QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("1,5"));
        QCOMPARE(model.index(0, 1).data(Qt::EditRole), QVariant(1.5));

        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        m_data->setFilter(QStringLiteral("Importe > 2"));
        m_data->setFiltered(true);
        // Setting the filter text and switching filtering on together produce one model reset,
        // leaving N2 (3) and N3 (4.5).
        QCOMPARE(reset.count(), 1);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("N2"));

        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        m_data->Last();
        // currentRow counts filtered rows: Last lands on N3, row 1 of the two left.
        QCOMPARE(model.currentRow(), 1);
        m_data->Edit();
        field("Nombre")->setAsString(QStringLiteral("cambiado"));
        // An in-place edit emits dataChanged for the current row and the edited field's column.
        QCOMPARE(changed.last().at(0).value<QModelIndex>(), model.index(1, 0));
        QCOMPARE(model.index(1, 0).data().toString(), QStringLiteral("cambiado"));

        // An unposted appended record shows as an extra row; Cancel removes it and Close empties
        // the model.
        m_data->Append();
        QCOMPARE(model.rowCount(), 3);
        m_data->Cancel();
        QCOMPARE(model.rowCount(), 2);
        m_data->Close();
        QCOMPARE(model.rowCount(), 0);
    }
};

QTEST_GUILESS_MAIN(DataSourceTest)
#include "tst_datasource.moc"

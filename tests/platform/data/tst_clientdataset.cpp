/*
 * Tests TClientDataSet, a dataset held in memory whose field definitions, rows and optional params
 * are written to and read from XML data packets. Field definitions are added before CreateDataSet
 * opens the set. Rows then go through Append or Edit, the field setters, and Post or Cancel. Round
 * trips through XMLData, setXMLData and files must keep values, nulls and types, and a packet that
 * fails to load must leave the previous content in place.
 */
#include "DataError.h"
#include "TClientDataSet.h"

#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

// Memory datasets and their XML data packets.
class ClientDataSetTest : public QObject {
    Q_OBJECT

private:
    // Reads the current record only, one value per field in field order.
    static QVariantList rowValues(TDataSet &data)
    {
        QVariantList values;
        for (TField *field : data.Fields()->list())
            values << field->Value();
        return values;
    }

    static QList<QVariantList> allRows(TDataSet &data)
    {
        QList<QVariantList> rows;
        // Walks the cursor from the first record to the end, so afterwards the dataset sits at
        // Eof.
        for (data.First(); !data.Eof(); data.Next())
            rows << rowValues(data);
        return rows;
    }

    // Every kind, with nulls and text that needs escaping.
    static void fill(TClientDataSet &data)
    {
        data.AddFieldDef(QStringLiteral("Nombre"), TFieldType::ftString, 50, true);
        data.AddFieldDef(QStringLiteral("Notas"), TFieldType::ftMemo);
        data.AddFieldDef(QStringLiteral("Cantidad"), TFieldType::ftInteger);
        data.AddFieldDef(QStringLiteral("Grande"), TFieldType::ftLargeint);
        data.AddFieldDef(QStringLiteral("Precio"), TFieldType::ftFloat);
        data.AddFieldDef(QStringLiteral("Pagado"), TFieldType::ftBoolean);
        data.AddFieldDef(QStringLiteral("Alta"), TFieldType::ftDateTime);
        data.AddFieldDef(QStringLiteral("Dia"), TFieldType::ftDate);
        data.AddFieldDef(QStringLiteral("Firma"), TFieldType::ftBlob);
        data.CreateDataSet();
        data.Append();
        // The text holds <, & and double quotes, which the packet must escape and restore.
        data.FieldByName(QStringLiteral("Nombre"))->setAsString(QStringLiteral("<Café & \"té\">"));
        // CR LF and a tab inside a memo must survive the packet as written.
        data.FieldByName(QStringLiteral("Notas"))->setAsString(QStringLiteral("línea 1\r\nlínea\t2"));
        data.FieldByName(QStringLiteral("Cantidad"))->setAsInteger(-3);
        // This is one past 2^53, so a path through double would lose the last digit.
        data.FieldByName(QStringLiteral("Grande"))->setAsLargeInt(9007199254740993LL);
        // 0.1 + 0.2 is not exactly 0.3, so the packet must keep a double's full precision.
        data.FieldByName(QStringLiteral("Precio"))->setAsFloat(0.1 + 0.2);
        data.FieldByName(QStringLiteral("Pagado"))->setAsBoolean(true);
        data.FieldByName(QStringLiteral("Alta"))->setAsDateTime(QDateTime(QDate(2020, 10, 6), QTime(12, 34, 56, 789)));
        // A date field is set from a date-time at midnight.
        data.FieldByName(QStringLiteral("Dia"))->setAsDateTime(QDateTime(QDate(1999, 12, 31), QTime(0, 0)));
        data.FieldByName(QStringLiteral("Firma"))->setAsBytes(QByteArray("\x00\x89PNG", 5));
        data.Post();
        // The second row sets only Nombre, so every other field stays null.
        data.Append();
        data.FieldByName(QStringLiteral("Nombre"))->setAsString(QStringLiteral("solo nombre"));
        data.Post();
        data.SetOptionalParam(QStringLiteral("brevaneNombreLabel"), QStringLiteral("Artículo"));
    }

private slots:
    void packetRoundTrip()
    {
        TClientDataSet source;
        fill(source);
        const QString xml = source.XMLData();

        TClientDataSet copy;
        copy.setXMLData(xml);
        QCOMPARE(copy.FieldDefs(), source.FieldDefs());
        QCOMPARE(allRows(copy), allRows(source));
        QCOMPARE(copy.GetOptionalParam(QStringLiteral("brevaneNombreLabel")).toString(), QStringLiteral("Artículo"));
        // Writing the loaded copy yields the same text, so reading and writing are exact inverses
        // for this data.
        QCOMPARE(copy.XMLData(), xml);
    }

    // Empty texts and bytes stay apart from nulls through an edit, a cancelled edit and a packet.
    void emptyIsNoNull_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("empty string") << int(TFieldType::ftString) << QVariant(QString(""));
        QTest::newRow("empty memo") << int(TFieldType::ftMemo) << QVariant(QString(""));
        QTest::newRow("empty bytes") << int(TFieldType::ftBlob) << QVariant(QByteArray(""));
        QTest::newRow("null string") << int(TFieldType::ftString) << QVariant();
        QTest::newRow("null bytes") << int(TFieldType::ftBlob) << QVariant();
    }

    void emptyIsNoNull()
    {
        QFETCH(int, type);
        QFETCH(QVariant, value);
        // An invalid QVariant marks the null rows. The other rows hold an empty value that must
        // not turn into null.
        const bool null = !value.isValid();
        TClientDataSet data;
        data.AddFieldDef(QStringLiteral("Valor"), TFieldType(type));
        data.AddFieldDef(QStringLiteral("Otro"), TFieldType::ftString, 10);
        data.CreateDataSet();
        data.Append();
        TField *field = data.FieldByName(QStringLiteral("Valor"));
        // Setting "x" first makes the next setValue a real change from a non-null value.
        field->setValue(QStringLiteral("x"));
        field->setValue(value);
        data.Post();
        QCOMPARE(field->IsNull(), null);
        data.Edit();
        field->setValue(QStringLiteral("otro"));
        data.FieldByName(QStringLiteral("Otro"))->setAsString(QStringLiteral("b"));
        // Cancel discards both edits, so Valor returns to its posted state and Otro to null.
        data.Cancel();
        QCOMPARE(field->IsNull(), null);
        QVERIFY(data.FieldByName(QStringLiteral("Otro"))->IsNull());

        TClientDataSet copy;
        copy.setXMLData(data.XMLData());
        QCOMPARE(copy.FieldByName(QStringLiteral("Valor"))->IsNull(), null);
        // Null and empty both read as an empty string through AsString; only IsNull tells them
        // apart.
        QCOMPARE(copy.FieldByName(QStringLiteral("Valor"))->AsString(), QString());
    }

    void fileRoundTrip()
    {
        // QTemporaryDir removes the directory and the file in it when dir goes out of scope.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("packet.xml"));
        TClientDataSet source;
        fill(source);
        source.SaveToFile(file);
        TClientDataSet copy;
        copy.LoadFromFile(file);
        QCOMPARE(allRows(copy), allRows(source));
    }

    void writesTheDataPacketForm()
    {
        TClientDataSet data;
        data.AddFieldDef(QStringLiteral("Nombre"), TFieldType::ftString, 50);
        data.AddFieldDef(QStringLiteral("Importe"), TFieldType::ftFloat);
        data.AddFieldDef(QStringLiteral("Alta"), TFieldType::ftDateTime);
        data.CreateDataSet();
        data.Append();
        data.FieldByName(QStringLiteral("Nombre"))->setAsString(QStringLiteral("a&b"));
        data.FieldByName(QStringLiteral("Alta"))->setAsDateTime(QDateTime(QDate(2020, 10, 6), QTime(12, 34, 56)));
        data.Post();
        // In the exact form, Importe was left null and is absent from ROW, and the ampersand is
        // escaped. The date-time is written as the date, T, the time, then three digits of
        // milliseconds with no separator.
        QCOMPARE(data.XMLData(),
                 QStringLiteral("<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                                "<FIELD attrname=\"Nombre\" fieldtype=\"string\" WIDTH=\"50\"/>"
                                "<FIELD attrname=\"Importe\" fieldtype=\"r8\"/><FIELD attrname=\"Alta\" fieldtype=\"dateTime\"/>"
                                "</FIELDS><PARAMS/></METADATA><ROWDATA><ROW Nombre=\"a&amp;b\" Alta=\"20201006T12:34:56000\"/>"
                                "</ROWDATA></DATAPACKET>"));
    }

    void readsAHandWrittenPacket()
    {
        // Spanish formatting makes AsString use a comma as the decimal separator below. The
        // default locale stays changed for the rest of the run.
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
        TClientDataSet data;
        data.LoadFromFile(QFINDTESTDATA("fixtures/subtabla.xml"));
        QVERIFY(data.Active());
        QCOMPARE(data.RecordCount(), 2);
        // Lists the expected type and size of each field in file order, with size 0 for kinds that
        // carry no width.
        const QList<QPair<TFieldType, int>> kinds = {
            {TFieldType::ftString, 50}, {TFieldType::ftInteger, 0}, {TFieldType::ftFloat, 0},  {TFieldType::ftBoolean, 0},
            {TFieldType::ftDateTime, 0}, {TFieldType::ftDate, 0},   {TFieldType::ftMemo, 0},   {TFieldType::ftString, 10}};
        for (int i = 0; i < kinds.size(); ++i) {
            QCOMPARE(data.Fields()->Fields(i)->DataType(), kinds.at(i).first);
            QCOMPARE(data.Fields()->Fields(i)->Size(), kinds.at(i).second);
        }
        QVERIFY(data.FieldByName(QStringLiteral("Cantidad"))->Required());
        // Values come back as typed QVariants. The date field gives a QDateTime at midnight, and
        // the empty last field gives an invalid QVariant.
        QCOMPARE(rowValues(data), QVariantList({QStringLiteral("Café & té"), 2, 3.75, true,
                                                QDateTime(QDate(2020, 10, 6), QTime(12, 34, 56)),
                                                QDateTime(QDate(2020, 10, 6), QTime(0, 0)),
                                                QStringLiteral("línea 1\r\nlínea \"2\""), QVariant()}));
        QCOMPARE(data.FieldByName(QStringLiteral("Precio"))->AsString(), QStringLiteral("3,75"));
        data.Next();
        QVERIFY(data.FieldByName(QStringLiteral("Precio"))->IsNull());
        // The second row's Alta keeps its 250 milliseconds.
        QCOMPARE(data.FieldByName(QStringLiteral("Alta"))->AsDateTime(), QDateTime(QDate(2020, 1, 1), QTime(0, 0, 0, 250)));
        // Params holds the packet's parameters as strings, LCID among them.
        QCOMPARE(data.Params(), QVariantMap({{"LCID", "3082"}, {"brevaneNombreLabel", "Artículo"}, {"brevaneNombreWidth", "30"}}));
    }

    void rejectsWhatIsNoPacket_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::newRow("empty") << "";
        QTest::newRow("other document") << "<ROOT/>";
        QTest::newRow("broken XML") << "<DATAPACKET Version=\"2.0\"><METADATA>";
        QTest::newRow("nested dataset") << "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"D\" fieldtype=\"nested\"/>"
                                           "</FIELDS></METADATA></DATAPACKET>";
        QTest::newRow("bad integer") << "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"N\" fieldtype=\"i4\"/></FIELDS>"
                                        "</METADATA><ROWDATA><ROW N=\"dos\"/></ROWDATA></DATAPACKET>";
    }

    void rejectsWhatIsNoPacket()
    {
        QFETCH(QString, xml);
        TClientDataSet data;
        // One posted row lets the test prove that a failed load leaves the fields and records
        // untouched.
        data.AddFieldDef(QStringLiteral("Kept"), TFieldType::ftString, 5);
        data.CreateDataSet();
        data.Append();
        data.Post();
        // Each input throws DataError, whether it lacks a DATAPACKET root, is unfinished XML, has
        // a nested field or holds a value that does not parse as its type.
        QVERIFY_THROWS_EXCEPTION(DataError, data.setXMLData(xml));
        QCOMPARE(data.GetFieldNames(), QStringList({"Kept"}));
        QCOMPARE(data.RecordCount(), 1);
    }

    void definitionsAndEmptying()
    {
        TClientDataSet data;
        // CreateDataSet without any field definition throws.
        QVERIFY_THROWS_EXCEPTION(DataError, data.CreateDataSet());
        data.AddFieldDef(QStringLiteral("A"), TFieldType::ftInteger);
        data.CreateDataSet();
        // Definitions cannot be added once the set is created.
        QVERIFY_THROWS_EXCEPTION(DataError, data.AddFieldDef(QStringLiteral("B"), TFieldType::ftInteger));
        data.Append();
        data.FieldByName(QStringLiteral("A"))->setAsInteger(1);
        data.Post();
        data.Edit();
        // EmptyDataSet during an edit drops the edit and every record, and returns the set to
        // browse.
        data.EmptyDataSet();
        QVERIFY(data.IsEmpty());
        QCOMPARE(data.State(), TDataSet::dsBrowse);
        // ClearFields removes the definitions and closes the set.
        data.ClearFields();
        QVERIFY(!data.Active());
        QCOMPARE(data.FieldCount(), 0);
    }

    void pendingEditIsPostedBeforeWriting()
    {
        TClientDataSet data;
        data.AddFieldDef(QStringLiteral("A"), TFieldType::ftString, 5);
        data.CreateDataSet();
        data.Append();
        data.FieldByName(QStringLiteral("A"))->setAsString(QStringLiteral("x"));
        // Writing the packet posts the pending append first, so the row appears and the state
        // returns to browse.
        QVERIFY(data.XMLData().contains(QStringLiteral("<ROW A=\"x\"/>")));
        QCOMPARE(data.State(), TDataSet::dsBrowse);
    }
};

QTEST_GUILESS_MAIN(ClientDataSetTest)
#include "tst_clientdataset.moc"

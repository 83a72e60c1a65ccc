/*
 * Checks data module services that need no cloud. The tests cover regular-expression replacement
 * with RemoveTag, how window-facing members behave without a window side, text helpers, query
 * creation and field substitution, ini settings, series lookup from the configuration table, and
 * GridLayoutStore saving and restoring grid columns. Each test builds its own DataModuleFixture in
 * a temporary directory, so a table created in one test is absent in the next.
 */
#include "DataModuleFixture.h"
#include "GridLayoutStore.h"
#include "TFDConnection.h"
#include "TFDQuery.h"
#include "TFDTable.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

class TestServices : public QObject {
    Q_OBJECT
private slots:
    void removeTag_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("result");
        // The match ignores case, so both XX and x are replaced. x+ takes the run of two Xs as a
        // single match, giving one dash.
        QTest::newRow("both matches, first without case") << "aXXbxc" << "x+" << "-" << "a-b-c";
        // Removes a whole PARAM element whose name starts with brevane and keeps the text around
        // it.
        QTest::newRow("packet parameters")
            << "<PARAMS><PARAM Name=\"brevane1\" Value=\"x\"/>keep</PARAMS>" << "<PARAM Name=\"brevane[^>]+>" << ""
            << "<PARAMS>keep</PARAMS>";
        QTest::newRow("no match") << "abc" << "z" << "-" << "abc";
    }
    void removeTag()
    {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(QString, replacement);
        QFETCH(QString, result);
        QTemporaryDir data;
        DataModuleFixture fixture(data.path());
        QCOMPARE(fixture->RemoveTag(text, pattern, replacement), result);
    }

    // Without a window side (the admin tool, these tests) the window members refuse plainly instead of
    // reaching for windows, and the busy period still starts and ends.
    void headlessModule()
    {
        QTemporaryDir data;
        DataModuleFixture fixture(data.path());
        QObject window;
        // Without a window side no image list is created.
        QVERIFY(!fixture->cxImageListNav32x32);
        // The window-facing members throw std::logic_error instead of touching a window.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, fixture->SetMainConfig(&window));
        QVERIFY_THROWS_EXCEPTION(std::logic_error, fixture->SetGridLayout(&window, QStringLiteral("Lista"), true));
        QVERIFY_THROWS_EXCEPTION(std::logic_error, fixture->SendEmail(QString(), QString(), QString(), QString()));
        // Opening a file through the shell returns false here.
        QVERIFY(!fixture->OpenShellFile(data.path()));
        // The screen scale falls back to exactly 1.0.
        QCOMPARE(TDataModuleMain::GetScreenScale(), 1.0);
        // True starts the busy period, and the next idle call ends it.
        fixture->qLoadMask(QStringLiteral("Cargando"), true);
        QVERIFY(fixture->bLoading);
        fixture->qOnIdle();
        QVERIFY(!fixture->bLoading);
    }

    void textServices()
    {
        QTemporaryDir data;
        DataModuleFixture fixture(data.path());
        // An empty text gives an empty text. A text with no translation comes back unchanged, %s
        // included.
        QCOMPARE(fixture->qLocalize(QString(), QString()), QString());
        QCOMPARE(fixture->qLocalize(QStringLiteral("Hola %s"), QStringLiteral("EN")), QStringLiteral("Hola %s"));
        QCOMPARE(fixture->qRound(1.005, 2), 1.01);
        // Halves go away from zero here too: -2.5 gives -3.
        QCOMPARE(fixture->qRound(-2.5, 0), -3.0);

        TFDConnection *db = fixture->FDConnectionLocal;
        db->ExecSQL(QStringLiteral("CREATE TABLE T(Nombre NVARCHAR(255), Importe FLOAT)"));
        db->ExecSQL(QStringLiteral("INSERT INTO T VALUES ('Pan', 2)"));
        TFDQuery *query = nullptr;
        // The query pointer is passed by reference and filled in. The query is created as a child
        // of the module passed here, as the parent check confirms.
        fixture->SetQuery(query, QStringLiteral("SELECT * FROM T"), fixture.module(), nullptr, false);
        QVERIFY(query);
        QCOMPARE(query->parent(), fixture.module());
        query->Open();
        // [Nombre] and [Importe] take the current row's values, with the float 2 written as 2.
        // [nombre] differs in case from the column and is left as written.
        QCOMPARE(fixture->FillVars(query, QStringLiteral("[Nombre] cuesta [Importe] ([nombre])")),
                 QStringLiteral("Pan cuesta 2 ([nombre])"));

        fixture->WriteIniFile(QStringLiteral("Server"), QStringLiteral("Last"), QStringLiteral("ana@example.com"));
        // Section and key are matched without regard to case. A missing key returns the given
        // default.
        QCOMPARE(fixture->ReadIniFile(QStringLiteral("server"), QStringLiteral("LAST"), QString()), QStringLiteral("ana@example.com"));
        QCOMPARE(fixture->ReadIniFile(QStringLiteral("Server"), QStringLiteral("Nada"), QStringLiteral("def")), QStringLiteral("def"));
    }

    void serie()
    {
        QTemporaryDir data;
        DataModuleFixture fixture(data.path());
        TFDConnection *db = fixture->FDConnectionLocal;
        db->ExecSQL(QStringLiteral("CREATE TABLE CONFIGURACION(RowKey NVARCHAR(255) PRIMARY KEY, Series MEMO)"));
        // The series are lines separated by CRLF, with one empty line between A and FAC.
        db->ExecSQL(QStringLiteral("INSERT INTO CONFIGURACION VALUES ('1', ?)"), {QStringLiteral("A\r\n\r\nFAC\r\nB")});
        fixture->Configuracion->setTableName(QStringLiteral("CONFIGURACION"));
        fixture->Configuracion->Open();
        // FAC-2021-B contains A, FAC and B and is expected to give B. FAC-1 contains A and FAC and
        // gives FAC. Z contains none of them and gives an empty string.
        QCOMPARE(fixture->GetSerie(QStringLiteral("FAC-2021-B")), QStringLiteral("B"));
        QCOMPARE(fixture->GetSerie(QStringLiteral("FAC-1")), QStringLiteral("FAC"));
        QCOMPARE(fixture->GetSerie(QStringLiteral("Z")), QString());
    }

    void gridLayout()
    {
        QTemporaryDir data;
        const QString file = data.filePath(QStringLiteral("layout.ini"));
        {
            QFile other(file);
            QVERIFY(other.open(QIODevice::WriteOnly));
            // A section for another form, written first, must still be there after the save.
            other.write("[Otra.wwDataGrid.0]\r\nFieldName=Nombre\r\n");
        }
        GridLayoutStore store(file);
        store.save(QStringLiteral("FormDiario"), QStringLiteral("wwDataGrid"),
                   {{QStringLiteral("Importe"), 120, true, {}}, {QStringLiteral("Fecha"), 80, false, {}}, {QStringLiteral("Concepto"), 200, true, {}}},
                   QStringLiteral("Importe>=100"));
        QFile raw(file);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        // The saved file begins with the UTF-16 little-endian byte order mark.
        QVERIFY(raw.read(2) == QByteArray("\xff\xfe", 2));
        raw.close();

        // Four columns are asked for but three were saved. The fourth comes back with an empty
        // name, width 100 and hidden, and the filter attaches only to the first column.
        const auto columns = store.restore(QStringLiteral("FormDiario"), QStringLiteral("wwDataGrid"), 4);
        QCOMPARE(columns.size(), 4);
        QCOMPARE(columns.at(0).fieldName, QStringLiteral("Importe"));
        QCOMPARE(columns.at(0).width, 120);
        QCOMPARE(columns.at(0).filter, QStringLiteral("Importe>=100"));
        QVERIFY(!columns.at(1).visible);
        QCOMPARE(columns.at(1).filter, QString());
        QCOMPARE(columns.at(2).fieldName, QStringLiteral("Concepto"));
        QCOMPARE(columns.at(3).fieldName, QString());
        QCOMPARE(columns.at(3).width, 100);
        QVERIFY(!columns.at(3).visible);
        // A second store on the same file still reads the other form's section, so the save
        // rewrote only its own sections.
        QCOMPARE(GridLayoutStore(file).restore(QStringLiteral("Otra"), QStringLiteral("wwDataGrid"), 1).at(0).fieldName,
                 QStringLiteral("Nombre"));
    }
};

QTEST_GUILESS_MAIN(TestServices)
#include "tst_services.moc"

/*
 * Qt Test suite for the data module's lookup behaviour. It checks how qSearchSQL rewrites a query
 * into a parameterised search and which stored rows that search returns. It checks how a tagged
 * TwwComboEdit fills its items on DropDown or after the module's TimerComboEdit fires, counting
 * opens of QueryCombo. It also checks how TSearchEditButton hands its function and field to the
 * window that owns it. Each test builds its own LookupFixture over a fresh temporary directory, so
 * the Remitentes rows start the same every time. Widget tests wait for the window to be active
 * before setting focus, because the refills depend on focus.
 */
#include "DataModuleFixture.h"
#include "DataModuleWidgets.h"
#include "ScriptCallReceiver.h"
#include "TComboBoxObjectStrings.h"
#include "TFDConnection.h"
#include "TFDParam.h"
#include "TFDQuery.h"
#include "TSearchEditButton.h"
#include "TStringList.h"
#include "TwwComboEdit.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// A list window as the search button sees it: it records what its data-change handler gets.
class FakeListWindow : public QWidget, public ScriptCallReceiver {
    Q_OBJECT
public:
    // The sender is cast straight to TStringList, so the test expects the button to send one. Each
    // call appends one entry to both lists, which lets a test check the number of calls as well as
    // their contents.
    void DataSourceMasterDataChange(QObject *Sender, TField *Field) override
    {
        calls << qobject_cast<TStringList *>(Sender)->lines();
        fields << Field;
    }
    QList<QStringList> calls;
    QList<TField *> fields;
};

namespace {
// The tests expect combos with this tag to show Nombre as item text and carry ID_REMITENTES as
// each item's key.
const QString RemitentesTag = QStringLiteral("table=Remitentes,KEYFROM=Nombre");

// A data module over a local cache with a small Remitentes table, in the order the rows were added.
class LookupFixture {
public:
    // R2 is inserted before R1, so an item list of Zoe, Ana, O'Neil, Juana shows that rows are
    // sorted neither by key nor by name. The doubled quote stores a single apostrophe.
    LookupFixture()
    {
        exec("CREATE TABLE Remitentes(ID_REMITENTES NVARCHAR(255), Nombre NVARCHAR(255))");
        exec("INSERT INTO Remitentes VALUES ('R2', 'Zoe'), ('R1', 'Ana'), ('R3', 'O''Neil'), ('R4', 'Juana')");
    }
    TDataModuleMain *module() const { return m_fixture.module(); }
    TDataModuleMain *operator->() const { return m_fixture.module(); }
    // The statement goes through QLatin1String, so only Latin-1 text survives here; the Unicode
    // column names are built with QString instead.
    void exec(const char *sql) const { m_fixture->FDConnectionLocal->ExecSQL(QLatin1String(sql)); }

private:
    // This member is declared before m_fixture, so the directory exists when the fixture is built
    // on its path and is removed only after the fixture is destroyed.
    QTemporaryDir m_data;
    DataModuleFixture m_fixture{m_data.path()};
};

// A shown, active window with a lookup combo wired by the look and a plain edit to take the focus.
struct ComboWindow {
    // The tag is set before SetMainConfig, so the combo already carries it when the module goes
    // over the window.
    explicit ComboWindow(TDataModuleMain *module)
    {
        combo->setTagString(RemitentesTag);
        module->SetMainConfig(&window);
        window.show();
        window.activateWindow();
    }
    // Returns false instead of failing, so callers wrap it in QVERIFY. Focus only sticks once the
    // window is active, hence the wait.
    bool focusCombo()
    {
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        combo->setFocus();
        return combo->hasFocus();
    }
    // Each item's key; empty when its object does not hold the item's text as its value.
    QStringList keys() const
    {
        QStringList keys;
        for (int i = 0; i < combo->Items().size(); ++i) {
            // qobject_cast gives null for a missing object or one of another type, and the ternary
            // then yields an empty key.
            const auto *item = qobject_cast<TComboBoxObjectStrings *>(combo->ItemObject(i));
            keys << (item && item->Value == combo->Items().at(i) ? item->Key : QString());
        }
        return keys;
    }

    QWidget window;
    // Both widgets are children of window and are deleted with it. They are declared after it, so
    // window exists when they are constructed.
    TwwComboEdit *combo = new TwwComboEdit(&window);
    QLineEdit *other = new QLineEdit(&window);
};
}

class TestLookups : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Runs once before any test function, so every test sees the registered widget classes.
        DataModuleWidgets::Register();
    }

    // The statement names the columns as identifiers and holds the text only as parameters.
    void searchStatement_data()
    {
        QTest::addColumn<QString>("columns");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("pattern");
        // Expected fragments: text columns use LIKE, while number and boolean columns are cast to
        // TEXT first. The statement is compared as an exact string, so the spaces around each
        // fragment are part of the expectation.
        const auto like = [](const char *name) { return QString(" \"%1\" LIKE :sTexto ESCAPE '\\' ").arg(name); };
        const auto cast = [](const char *name) { return QString(" CAST(\"%1\" AS TEXT) LIKE :sTexto ESCAPE '\\'").arg(name); };
        // Date columns are compared for equality with the :sFecha parameter rather than matched
        // with a pattern.
        const auto date = [](const char *name) { return QString(" \"%1\" = :sFecha ").arg(name); };
        const QString textAndFloat = "ID_CONCEPTOS NVARCHAR(255), Importe FLOAT";
        const QString all = "SELECT * FROM T";
        QTest::newRow("text and number") << textAndFloat << all << all << "abc"
                                         << all + " WHERE " + like("ID_CONCEPTOS") + " OR " + cast("Importe") << "%abc%";
        // A quote passes through unchanged because it travels as a parameter. Percent, underscore
        // and backslash each get a backslash before them, so o'ne%_\x becomes %o'ne\%\_\\x%.
        QTest::newRow("quotes, wildcards and backslashes are values")
            << textAndFloat << all << all << "o'ne%_\\x"
            << all + " WHERE " + like("ID_CONCEPTOS") + " OR " + cast("Importe") << "%o'ne\\%\\_\\\\x%";
        // A quote inside a column name stays doubled inside the quoted identifier.
        QTest::newRow("names quoted") << "\"Raro\"\"nombre\" NVARCHAR(255)" << all << all << "x"
                                      << all + " WHERE " + like("Raro\"\"nombre") << "%x%";

        const QString numbers = "Importe FLOAT, Activo BOOLEAN, Cantidad INTEGER, Grande BIGINT";
        // Yes and no words compare every number and boolean column with 0 or 1 and use no sTexto
        // parameter, which is why the pattern column is empty.
        const auto yesNo = [](const QString &op) {
            return "SELECT * FROM T WHERE \"Importe\"" + op + " OR \"Activo\"" + op + " OR \"Cantidad\"" + op
                   + " OR \"Grande\"" + op;
        };
        const QString casts = all + " WHERE " + cast("Importe") + " OR " + cast("Activo") + " OR " + cast("Cantidad")
                              + " OR " + cast("Grande");
        QTest::newRow("no") << numbers << all << all << "no" << yesNo("=0 ") << "";
        QTest::newRow("NO") << numbers << all << all << "NO" << yesNo("=0 ") << "";
        QTest::newRow("si") << numbers << all << all << "si" << yesNo("=1 ") << "";
        QTest::newRow("SÍ") << numbers << all << all << "SÍ" << yesNo("=1 ") << "";
        // The rows show that "n", "s" and "sino" also give =1, while lower-case "sí" falls back to
        // the casts.
        QTest::newRow("n") << numbers << all << all << "n" << yesNo("=1 ") << "";
        QTest::newRow("s") << numbers << all << all << "s" << yesNo("=1 ") << "";
        QTest::newRow("sino") << numbers << all << all << "sino" << yesNo("=1 ") << "";
        QTest::newRow("sí keeps its accent") << numbers << all << all << "sí" << casts << "%sí%";
        QTest::newRow("12") << numbers << all << all << "12" << casts << "%12%";
        // Empty text still searches, and the pattern %% matches every non-null value.
        QTest::newRow("empty") << numbers << all << all << "" << casts << "%%";

        const QString dated = "Nombre NVARCHAR(255), Fecha DATE, Alta DATETIME, Importe FLOAT";
        // A valid day/month/year text adds equality tests on the DATE and DATETIME columns next to
        // the LIKE tests.
        QTest::newRow("date") << dated << all << all << "05/03/2021"
                              << all + " WHERE " + like("Nombre") + " OR " + date("Fecha") + " OR " + date("Alta")
                                     + " OR " + cast("Importe")
                              << "%05/03/2021%";
        // With no text or number columns, no sTexto parameter exists, so FindParam returns null
        // and the pattern is empty.
        QTest::newRow("short date") << "Fecha DATE" << all << all << "5/3/2021" << all + " WHERE " + date("Fecha") << "";
        // 31/02 is no real date, so the date columns get no condition.
        QTest::newRow("no date") << dated << all << all << "31/02/2021"
                                 << all + " WHERE " + like("Nombre") + " OR " + cast("Importe") << "%31/02/2021%";
        // MEMO, BLOB and TIME columns get no condition at all.
        QTest::newRow("other kinds get nothing") << "Notas MEMO, Foto BLOB, Hora TIME, Nombre NVARCHAR(255)" << all << all
                                                 << "x" << all + " WHERE " + like("Nombre") << "%x%";

        const QString texts = "Nombre NVARCHAR(255), Fecha DATE, Nota NVARCHAR(255)";
        const QString both = " WHERE " + like("Nombre") + " OR " + like("Nota");
        // The ORDER BY tail comes from the current statement and is added after the WHERE built on
        // base.
        QTest::newRow("order kept") << texts << "SELECT * FROM T ORDER BY Fecha DESC" << all << "x"
                                    << all + both + " ORDER BY Fecha DESC" << "%x%";
        QTest::newRow("order from the first ORDER BY") << texts << "SELECT * FROM T\nORDER BY Nombre, Nota\n" << all
                                                       << "x" << all + both + " ORDER BY Nombre, Nota\n" << "%x%";
        // Only an upper-case ORDER BY counts as a tail, so this order is dropped.
        QTest::newRow("lower-case order by is no tail")
            << texts << "SELECT * FROM T order by Nombre" << all << "x" << all + both << "%x%";
        // A base that already has a WHERE gets the search joined with OR.
        QTest::newRow("base with WHERE gets OR") << texts << all << "SELECT * FROM T WHERE Nombre <> ''" << "x"
                                                 << "SELECT * FROM T WHERE Nombre <> '' OR " + like("Nombre") + " OR "
                                                        + like("Nota")
                                                 << "%x%";
    }
    void searchStatement()
    {
        QFETCH(QString, columns);
        QFETCH(QString, current);
        QFETCH(QString, base);
        QFETCH(QString, text);
        QFETCH(QString, statement);
        QFETCH(QString, pattern);
        LookupFixture f;
        // Each row builds its own table T from the columns under test.
        f->FDConnectionLocal->ExecSQL("CREATE TABLE T(" + columns + ")");
        TFDQuery query;
        query.setConnection(f->FDConnectionLocal);
        // The query is opened first because the ORDER BY tail is read from its current statement.
        query.Open(current);
        // Two searches on the same query show that the second one rebuilds from base instead of
        // growing the first statement, and that the query stays open.
        for (int search = 0; search < 2; ++search) {
            f->qSearchSQL(&query, base, text, QStringLiteral("ignored"));
            QCOMPARE(query.SQL(), statement);
            // FindParam returns null when the statement has no sTexto, which the test compares as
            // an empty string.
            QCOMPARE(query.FindParam("sTexto") ? query.FindParam("sTexto")->AsString() : QString(), pattern);
            QVERIFY(query.Active());
        }
    }

    // A search finds what the text says, whatever characters it holds.
    void searchFindsStoredRows_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("quote") << "o'neil" << QStringList{"A"};
        QTest::newRow("percent sign") << "50%" << QStringList{"C"};
        QTest::newRow("underscore") << "a_b" << QStringList{"E"};
        QTest::newRow("backslash") << "c:\\t" << QStringList{"F"};
        // Text shaped to close a literal matches no row, since it is only a parameter value.
        QTest::newRow("quotes that would close a literal") << "' OR '1'='1" << QStringList{};
        // 05/03/2021 finds A, whose Fecha is 2021-03-05, so the text is read as day/month/year.
        QTest::newRow("date") << "05/03/2021" << QStringList{"A"};
        // "no" finds B to F through Activo = 0. G's NULL Activo and A's 1 do not match.
        QTest::newRow("no") << "no" << QStringList{"B", "C", "D", "E", "F"};
        QTest::newRow("si") << "si" << QStringList{"A"};
        // "12" finds A because its Importe 12.5, cast to text, contains 12.
        QTest::newRow("number") << "12" << QStringList{"A"};
        QTest::newRow("nothing") << "zzz" << QStringList{};
    }
    void searchFindsStoredRows()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        LookupFixture f;
        f.exec("CREATE TABLE T(ID NVARCHAR(255), Nombre NVARCHAR(255), Importe FLOAT, Activo BOOLEAN, Fecha DATE)");
        // D and G are near-misses: with the escaping in place, 50% must not match "50 euros" and
        // a_b must not match "axb".
        f.exec("INSERT INTO T VALUES ('A', 'O''Neil', 12.5, 1, '2021-03-05'), ('B', 'Pan', 3, 0, '2020-01-01'),"
               " ('C', '50% dto', 4, 0, NULL), ('D', '50 euros', 5, 0, NULL), ('E', 'a_b', 6, 0, NULL),"
               " ('F', 'C:\\temp', 7, 0, NULL), ('G', 'axb', 8, NULL, NULL)");
        TFDQuery query;
        query.setConnection(f->FDConnectionLocal);
        // ORDER BY ID is kept as the tail, so the rows come back sorted and can be compared as a
        // list.
        query.Open(QStringLiteral("SELECT * FROM T ORDER BY ID"));
        f->qSearchSQL(&query, QStringLiteral("SELECT * FROM T"), text, QString());
        QStringList ids;
        for (query.First(); !query.Eof(); query.Next())
            ids << query.FieldByName(QStringLiteral("ID"))->AsString();
        QCOMPARE(ids, found);
    }

    void dropDown_data()
    {
        QTest::addColumn<bool>("focused");
        QTest::addColumn<int>("tag");
        QTest::addColumn<bool>("filled");
        QTest::newRow("focused") << true << 0 << true;
        QTest::newRow("without focus") << false << 0 << false;
        // Tag 1 marks a drop-down opened by the typing timer. As with a combo that has no focus,
        // DropDown then leaves the items as they were.
        QTest::newRow("opened by the typing timer") << true << 1 << false;
    }
    void dropDown()
    {
        QFETCH(bool, focused);
        QFETCH(int, tag);
        QFETCH(bool, filled);
        LookupFixture f;
        ComboWindow w(f.module());
        QVERIFY(w.focusCombo());
        if (!focused)
            w.other->setFocus();
        // An item placed beforehand, so finding it unchanged shows that no refill ran.
        w.combo->setItems({QStringLiteral("Vieja")});
        w.combo->setTag(tag);

        w.combo->DropDown();
        QCOMPARE(w.combo->Items(), filled ? QStringList({"Zoe", "Ana", "O'Neil", "Juana"}) : QStringList{"Vieja"});
        if (!filled)
            return;
        QCOMPARE(w.keys(), QStringList({"R2", "R1", "R3", "R4"}));

        // A refill frees the previous objects instead of adding to them.
        const QPointer<QObject> first = w.combo->ItemObject(0);
        w.combo->CloseUp();
        // Focus is checked again because the "without focus" row shows that DropDown does not
        // refill an unfocused combo.
        QVERIFY(w.focusCombo());
        w.combo->DropDown();
        QVERIFY(!first);
        QCOMPARE(w.keys(), QStringList({"R2", "R1", "R3", "R4"}));
    }

    void typingRefillsOnceAfterTheLastKey()
    {
        LookupFixture f;
        ComboWindow w(f.module());
        QVERIFY(w.focusCombo());
        // Counts opens of QueryCombo, to show that three keys lead to one query.
        QSignalSpy opened(f->QueryCombo, &TDataSet::AfterOpen);
        // Keys a typist's pause apart, each within the wait for the last one.
        for (const char *letter : {"u", "a", "n"}) {
            QTest::keyClicks(w.combo, QLatin1String(letter));
            // The refill waits past 250 ms after each key. With no open and no items right after
            // the last key, the test shows the wait restarts on every key.
            QTest::qWait(250);
        }
        QVERIFY(opened.isEmpty());
        QVERIFY(w.combo->Items().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(w.combo->Items(), QStringList{"Juana"}, 2000);
        QCOMPARE(w.keys(), QStringList{"R4"});
        QVERIFY(w.combo->DroppedDown());
        // After the timer-driven drop-down, the tag is back to 0.
        QCOMPARE(w.combo->Tag(), 0);
        QVERIFY(!f->TimerComboEdit->isActive());   // no other refill is pending
        QCOMPARE(opened.size(), 1);

        // A key while the list is open closes it without the close-popup handler, which stays attached.
        int closed = 0;
        // The wrapper counts calls and still calls the existing handler, so the combo behaves as
        // before.
        const auto closePopup = w.combo->OnClosePopup;
        w.combo->OnClosePopup = [&closed, closePopup](QObject *Sender) {
            ++closed;
            closePopup(Sender);
        };
        QTest::keyClicks(w.combo, QStringLiteral("x"));
        QVERIFY(!w.combo->DroppedDown());
        QCOMPARE(closed, 0);
        QVERIFY(f->TimerComboEdit->isActive());
        w.combo->DropDown();
        w.combo->CloseUp();
        QCOMPARE(closed, 1);
        QTRY_VERIFY(w.combo->hasFocus());
        // Stopped so the refill that "x" started does not run while the fixture is torn down.
        f->TimerComboEdit->stop();
    }

    void timerRefill_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("keepFocus");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("matches") << "an" << true << QStringList{"Ana", "Juana"};
        QTest::newRow("quote in the text") << "o'n" << true << QStringList{"O'Neil"};
        // The percent sign is taken literally, so no name matches.
        QTest::newRow("wildcard in the text") << "%a" << true << QStringList{};
        QTest::newRow("matches nothing") << "zz" << true << QStringList{};
        QTest::newRow("focus lost") << "an" << false << QStringList{"Vieja"};
        // An a followed by a backspace leaves the text empty, and the items stay as they were.
        QTest::newRow("text emptied") << "a\b" << true << QStringList{"Vieja"};
    }
    void timerRefill()
    {
        QFETCH(QString, typed);
        QFETCH(bool, keepFocus);
        QFETCH(QStringList, items);
        LookupFixture f;
        ComboWindow w(f.module());
        QVERIFY(w.focusCombo());
        w.combo->setItems({QStringLiteral("Vieja")});
        QTest::keyClicks(w.combo, typed);
        if (!keepFocus)
            w.other->setFocus();
        QVERIFY(f->TimerComboEdit->isActive());
        QTRY_VERIFY(!f->TimerComboEdit->isActive());
        QCOMPARE(w.combo->Items(), items);
        // The list opens only when the refill brought new, non-empty items.
        QCOMPARE(w.combo->DroppedDown(), items != QStringList{"Vieja"} && !items.isEmpty());
    }

    void pendingRefillMovesToTheLastCombo()
    {
        LookupFixture f;
        ComboWindow w(f.module());
        // The second combo is added after ComboWindow is built, so SetMainConfig is called again
        // to cover it.
        auto *second = new TwwComboEdit(&w.window);
        second->setTagString(QStringLiteral("Table=Remitentes,KeyFrom=ID_REMITENTES"));
        second->show();
        f->SetMainConfig(&w.window);
        QVERIFY(w.focusCombo());
        QTest::keyClicks(w.combo, QStringLiteral("an"));
        second->setFocus();
        QTest::keyClicks(second, QStringLiteral("r1"));
        QTRY_COMPARE(second->Items(), QStringList{"R1"});
        // Only one refill stays pending, and it goes to the combo typed in last. The lower-case
        // "r1" still finds key R1.
        QVERIFY(w.combo->Items().isEmpty());
    }

    void searchButton_data()
    {
        QTest::addColumn<QString>("buttonText");
        QTest::addColumn<QString>("place");
        QTest::addColumn<QStringList>("lines");
        const QString text = "Function=SeleccionarConcepto,Field=ID_CONCEPTOS";
        const QStringList pair = {"SeleccionarConcepto", "ID_CONCEPTOS"};
        QTest::newRow("record window of a list") << text << "record of list" << pair;
        // Key names in the button text are matched without regard to case, and their order does
        // not matter.
        QTest::newRow("names without case") << "FIELD=ID_CONCEPTOS,function=SeleccionarConcepto"
                                            << "record of list" << pair;
        QTest::newRow("no field") << "Function=SeleccionarConcepto" << "record of list"
                                  << QStringList{"SeleccionarConcepto", ""};
        QTest::newRow("active window without owner") << text << "list" << pair;
        QTest::newRow("owner is no list window") << text << "record of other" << QStringList{};
    }
    void searchButton()
    {
        QFETCH(QString, buttonText);
        QFETCH(QString, place);
        QFETCH(QStringList, lines);
        LookupFixture f;
        FakeListWindow list;
        QWidget otherOwner;
        QWidget *record = &list;
        if (place != QLatin1String("list")) {
            // The record window is a separate top-level window owned by the list window or by a
            // plain widget. In the "list" row, the list window itself is the active window.
            record = new QWidget(place == QLatin1String("record of list") ? &list : &otherOwner, Qt::Window);
            list.show();
        }
        auto *edit = new QLineEdit(record);
        auto *button = new TSearchEditButton(edit);
        button->setText(buttonText);
        f->SetMainConfig(record);
        record->show();
        record->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(record));

        button->trigger();
        // Expects exactly one call carrying the function and field lines and a null field, or no
        // call when the owner is no list window.
        QCOMPARE(list.calls, lines.isEmpty() ? QList<QStringList>{} : QList<QStringList>{lines});
        QCOMPARE(list.fields, lines.isEmpty() ? QList<TField *>{} : QList<TField *>{nullptr});
    }
};

// The moc include after it is needed because the Q_OBJECT classes are declared in this source
// file.
QTEST_MAIN(TestLookups)
#include "tst_lookups.moc"

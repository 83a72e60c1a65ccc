/*
 * Drives a test list window over a local accounts table through simulated clicks, keys and direct
 * calls, and checks its filter panel, search box, title sorting, column chooser, record window,
 * selection pop-up, scripts and export menu. Each test builds a ToolsUser, which adds number, date
 * and Boolean columns and five rows to the accounts table, checks it is signed in and opens the
 * list from it. The helpers in the anonymous namespace read rows back through QueryMaster or work
 * out where on the grid to click. Results are compared through the query's Filter, IndexFieldNames
 * and row order, and through the messages the module collected.
 */
#include "DataModuleWidgets.h"
#include "FileDialogAnswer.h"
#include "ListWindowTestHelpers.h"
#include "LocalCloudStore.h"
#include "TBindSourceDB.h"
#include "TButton.h"
#include "TFDConnection.h"
#include "TQDBFormListPrueba.h"
#include "TQDBFormPrueba.h"
#include "TSearchEditButton.h"
#include "TSpeedButton.h"
#include "TStringList.h"
#include "TwwComboEdit.h"
#include "TwwEdit.h"
#include "TwwListBox.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

// Files the program asks the desktop to open; nothing is launched.
class OpenedFiles : public QObject {
    Q_OBJECT
public:
    // Registers this object as the handler for file URLs, so opening a local file through
    // QDesktopServices calls open instead of starting an application; a second instance would
    // replace this registration, and either destructor removes the handler for the scheme.
    OpenedFiles() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~OpenedFiles() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    // Local paths of every file URL received, in arrival order; exportFile compares it with the
    // single path it expects.
    QStringList files;
public slots:
    // Named as a string in setUrlHandler, so it has to stay a slot taking a const QUrl reference;
    // the URL is turned into a local path before being stored.
    void open(const QUrl &url) { files << url.toLocalFile(); }
};

namespace {
// A signed-in user whose accounts table has a number, a date and a Boolean column and five rows.
class ToolsUser : public SignedInUser {
public:
    // Runs before any list is opened, so the new columns are already part of CUENTAS when the list
    // loads its query.
    ToolsUser() : SignedInUser(false)
    {
        TFDConnection *connection = module()->FDConnectionLocal;
        connection->ExecSQL(QStringLiteral("ALTER TABLE CUENTAS ADD COLUMN Saldo FLOAT"));
        connection->ExecSQL(QStringLiteral("ALTER TABLE CUENTAS ADD COLUMN Alta DATE"));
        connection->ExecSQL(QStringLiteral("ALTER TABLE CUENTAS ADD COLUMN Activa BIT"));
        // The rows cover what the filter and search data rely on: a percent sign in C2, a quote in
        // C3 written doubled in SQL, a negative balance, NULL dates in C3 and C5, and an empty
        // description with zero balance in C5; each carries the user in PartitionKey through :u.
        connection->ExecSQL(
            QStringLiteral("INSERT INTO CUENTAS (PartitionKey, RowKey, ID_CUENTAS, Descripcion, Saldo, Alta, Activa) VALUES"
                           " (:u, 'r1', 'C1', 'Panadería', 150, '2021-03-05', 1),"
                           " (:u, 'r2', 'C2', 'Pan 50% dto', 100, '2021-01-10', 0),"
                           " (:u, 'r3', 'C3', 'O''Neil', -20.5, NULL, 1),"
                           " (:u, 'r4', 'C4', 'Banco', 12.5, '2020-12-31', 0),"
                           " (:u, 'r5', 'C5', '', 0, NULL, 0)"),
            {user()});
    }
};

// The values of fields of the list's rows, in their order, each row's joined by a blank.
QStringList rowValues(TQDBFormList *list, const QStringList &fields)
{
    QStringList result;
    TDataSet *query = list->QueryMaster;
    // Walks QueryMaster from First to Eof, so the cursor ends past the last row and any current
    // row set earlier is lost; AsString turns NULL or empty into an empty string, so such a value
    // leaves a trailing blank, as "C5 " shows.
    for (query->First(); !query->Eof(); query->Next()) {
        QStringList values;
        for (const QString &field : fields)
            values << query->FieldByName(field)->AsString();
        result << values.join(QLatin1Char(' '));
    }
    return result;
}

// The accounts of the list's rows, in their order.
QStringList ids(TQDBFormList *list)
{
    return rowValues(list, {QStringLiteral("ID_CUENTAS")});
}

// Sorts a copy by QString order, so a test can compare which rows a filter or search found without
// depending on the query's own order.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Chooses a field, an operator and a value in the filter panel and presses Enter in the value.
void filterBy(TQDBFormList *list, const QString &field, int operatorIndex, const QString &value)
{
    // SpeedButtonFiltrar toggles the panel, so it is clicked only when the panel is hidden;
    // clicking it on an open panel would close it.
    if (list->PanelFiltrar->isHidden())
        QTest::mouseClick(list->SpeedButtonFiltrar, Qt::LeftButton);
    // findText gives -1 for a field that is not offered, which leaves the combo with no selection
    // rather than failing here.
    list->ComboBoxField->setCurrentIndex(list->ComboBoxField->findText(field));
    // operatorIndex is a position in ComboBoxFilterSymbolText; filterOperators pairs 0 to 6 with
    // =, >, <, >=, <=, <> and LIKE.
    list->ComboBoxFilterSymbolText->setCurrentIndex(operatorIndex);
    list->EditValue->setText(value);
    // The filter is applied by Enter in the value edit, not by any button.
    QTest::keyClick(list->EditValue, Qt::Key_Return);
}

// Point in the header viewport's coordinates at the middle of the field's title;
// sectionViewportPosition already subtracts the header's scroll offset. For a section at 100 that
// is 80 wide in a 24-pixel header, the point is (140, 12).
QPoint titleCenter(TwwDataGrid *grid, const QString &field)
{
    QHeaderView *titles = grid->horizontalHeader();
    const int section = grid->ColumnIndex(grid->ColumnByFieldName(field));
    return QPoint(titles->sectionViewportPosition(section) + titles->sectionSize(section) / 2, titles->height() / 2);
}

// A double click as the window system delivers it: press, release, double click, release.
void doubleClick(QWidget *widget, const QPoint &point)
{
    // Callers pass a viewport and a point in its coordinates, since the grid and its header take
    // mouse events on their viewports.
    QTest::mouseClick(widget, Qt::LeftButton, {}, point);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, point);
}

QPoint rowCenter(TwwDataGrid *grid, int row)
{
    // Centre of the row's cell in column 0, in the grid viewport's coordinates; an invalid index,
    // such as a row past the end, gives an empty rectangle.
    return grid->visualRect(grid->model()->index(row, 0)).center();
}
}

// Every test starts from a fresh ToolsUser and opens its own list; checks read the list's
// QueryMaster, its widgets and the module's collected messages.
class TestListTools : public QObject {
    Q_OBJECT
private slots:
    // Runs once before all tests: registers the module's widgets, stops the whole run with
    // LocalCloudStore::notConfigured as reason when the store settings are incomplete, and
    // registers TQDBFormListPrueba with TQDBFormList before any test opens a list.
    void initTestCase()
    {
        DataModuleWidgets::Register();
        QVERIFY2(LocalCloudStore::settings().isComplete(), LocalCloudStore::notConfigured);
        TQDBFormList::RegisterClass<TQDBFormListPrueba>();
    }

    // Each operator on text, number, date and Boolean fields filters the rows in memory, and the panel
    // shows the filter in force again when it is opened.
    void filterOperators_data()
    {
        // filter is the exact expression expected on QueryMaster, found the sorted ids it leaves,
        // and shown what EditValue holds once the panel is reopened, which is the value as stored
        // in the filter rather than as typed.
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("op");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("found");
        QTest::addColumn<QString>("shown");
        // Matching text ignores case here: "banco" finds "Banco", and "pan" below finds both
        // descriptions starting with "Pan".
        QTest::newRow("text igual") << "Descripcion" << 0 << "banco" << "Descripcion='banco'" << QStringList{"C4"} << "banco";
        QTest::newRow("text contiene") << "Descripcion" << 6 << "pan" << "Descripcion LIKE '%pan%'"
                                       << QStringList{"C1", "C2"} << "pan";
        // A percent sign is escaped with a backslash and an ESCAPE clause is added, so "50%"
        // matches that literal text only, not everything containing 50.
        QTest::newRow("contiene a percent sign") << "Descripcion" << 6 << "50%"
                                                 << "Descripcion LIKE '%50\\%%' ESCAPE '\\'" << QStringList{"C2"} << "50%";
        // A quote is doubled inside the SQL literal; the panel still shows it single.
        QTest::newRow("quote doubled") << "Descripcion" << 0 << "O'Neil" << "Descripcion='O''Neil'" << QStringList{"C3"}
                                       << "O'Neil";
        // Every quote is doubled, so the whole typed text, OR included, stays one string literal
        // and matches no row.
        QTest::newRow("quotes stay inside the value") << "Descripcion" << 0 << "x' OR 'a'='a" << "Descripcion='x'' OR ''a''=''a'"
                                                      << QStringList{} << "x' OR 'a'='a";
        // An empty value still builds a comparison, Descripcion='', which finds only C5.
        QTest::newRow("empty text") << "Descripcion" << 0 << "" << "Descripcion=''" << QStringList{"C5"} << "";
        QTest::newRow("number mayor o igual") << "Saldo" << 3 << "100" << "Saldo>=100" << QStringList{"C1", "C2"} << "100";
        QTest::newRow("number distinto") << "Saldo" << 5 << "100" << "Saldo<>100" << QStringList{"C1", "C3", "C4", "C5"}
                                         << "100";
        // A comma decimal is stored with a point: "12,5" becomes 12.5, so > finds 150 and 100 but
        // not C4's own 12.5.
        QTest::newRow("decimal comma") << "Saldo" << 1 << "12,5" << "Saldo>12.5" << QStringList{"C1", "C2"} << "12.5";
        // The minus sign stays part of the number; only C3's -20.5 lies below -1.
        QTest::newRow("number menor, negative") << "Saldo" << 2 << "-1" << "Saldo<-1" << QStringList{"C3"} << "-1";
        // Dates are quoted as typed, in day/month/year or ISO form; rows with a NULL date (C3, C5)
        // match neither comparison.
        QTest::newRow("date menor") << "Alta" << 2 << "01/02/2021" << "Alta<'01/02/2021'" << QStringList{"C2", "C4"}
                                    << "01/02/2021";
        QTest::newRow("date mayor o igual, ISO") << "Alta" << 3 << "2021-01-10" << "Alta>='2021-01-10'"
                                                 << QStringList{"C1", "C2"} << "2021-01-10";
        // "Sí", "S" and "n" become 1 or 0 in the filter, and the reopened panel shows that digit,
        // not the word typed.
        QTest::newRow("Boolean Sí") << "Activa" << 0 << "Sí" << "Activa=1" << QStringList{"C1", "C3"} << "1";
        QTest::newRow("Boolean S") << "Activa" << 0 << "S" << "Activa=1" << QStringList{"C1", "C3"} << "1";
        QTest::newRow("Boolean n") << "Activa" << 0 << "n" << "Activa=0" << QStringList{"C2", "C4", "C5"} << "0";
    }
    void filterOperators()
    {
        QFETCH(QString, field);
        QFETCH(int, op);
        QFETCH(QString, value);
        QFETCH(QString, filter);
        QFETCH(QStringList, found);
        QFETCH(QString, shown);
        ToolsUser user;
        QVERIFY(user.signedIn());
        std::unique_ptr<TQDBFormListPrueba> list(user.openList());
        filterBy(list.get(), field, op, value);
        // No message means the value was accepted; refused values are covered by
        // rejectedValueAndQuitar.
        QCOMPARE(user.module().messages(), QStringList{});
        QCOMPARE(list->QueryMaster->Filter(), filter);
        // Filtered must be on as well as Filter set, or every row would still show.
        QVERIFY(list->QueryMaster->Filtered());
        QCOMPARE(sorted(ids(list.get())), found);
        // Applying the filter leaves the panel open.
        QVERIFY(!list->PanelFiltrar->isHidden());

        // Hidden and shown again, the panel reads the filter back.
        QTest::mouseClick(list->SpeedButtonFiltrar, Qt::LeftButton);
        QVERIFY(list->PanelFiltrar->isHidden());
        // Hiding the panel keeps the filter in force and the same rows shown.
        QCOMPARE(sorted(ids(list.get())), found);
        QTest::mouseClick(list->SpeedButtonFiltrar, Qt::LeftButton);
        QCOMPARE(list->ComboBoxField->currentText(), field);
        QCOMPARE(list->ComboBoxFilterSymbolText->currentIndex(), op);
        // ComboBoxFilterSymbol holds the operator text for ComboBoxFilterSymbolText's index; LIKE
        // keeps its surrounding blanks, as the stored filter "Descripcion LIKE ..." needs.
        QCOMPARE(list->ComboBoxFilterSymbol->currentText(), QStringList({"=", ">", "<", ">=", "<=", "<>", " LIKE "}).at(op));
        QCOMPARE(list->EditValue->text(), shown);
    }

    // A value that does not fit its field is reported and leaves the rows unfiltered and the panel as typed;
    // "Quitar" shows every row again and hides the panel.
    void rejectedValueAndQuitar_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        // Neither an expression nor another field's name is taken as a number.
        QTest::newRow("words for a number") << "Saldo" << "100 OR 1=1" << "escriba un número";
        QTest::newRow("another field for a number") << "Saldo" << "Saldo" << "escriba un número";
        QTest::newRow("a word for a Boolean") << "Activa" << "quizá" << "escriba sí o no";
        QTest::newRow("not a date") << "Alta" << "ayer" << "no es una fecha válida";
    }
    void rejectedValueAndQuitar()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        ToolsUser user;
        QVERIFY(user.signedIn());
        std::unique_ptr<TQDBFormListPrueba> list(user.openList());
        // Balance above 50 first, leaving C1 and C2, so the test can see that a refused value also
        // drops a filter already in force.
        filterBy(list.get(), QStringLiteral("Saldo"), 1, QStringLiteral("50"));
        QCOMPARE(list->QueryMaster->RecordCount(), 2);

        // Operator 0, equals, with the refused value.
        filterBy(list.get(), field, 0, value);
        QCOMPARE(user.module().messages().size(), 1);
        // On failure the actual message is printed, so a changed wording shows directly.
        QVERIFY2(user.module().messages().first().contains(message), qPrintable(user.module().messages().first()));
        QVERIFY(!list->QueryMaster->Filtered());
        QCOMPARE(list->QueryMaster->Filter(), QString());
        QCOMPARE(list->QueryMaster->RecordCount(), 5);
        // The typed value stays in the edit, so it can be corrected.
        QCOMPARE(list->EditValue->text(), value);

        filterBy(list.get(), QStringLiteral("Saldo"), 1, QStringLiteral("50"));
        // ButtonFilterCancel is the Quitar button: one click removes the filter and hides the
        // panel.
        QTest::mouseClick(list->ButtonFilterCancel, Qt::LeftButton);
        QVERIFY(list->PanelFiltrar->isHidden());
        QVERIFY(!list->QueryMaster->Filtered());
        QCOMPARE(list->QueryMaster->Filter(), QString());
        QCOMPARE(list->QueryMaster->RecordCount(), 5);
    }

    // The search runs once after a burst of keys and finds exactly what was typed; the filter stays over
    // it and "Refrescar" drops it.
    void searchBox_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        // Each text is matched literally: the percent sign and the quote are neither wildcard nor
        // delimiter, and a number or a day/month/year date matches those columns.
        QTest::newRow("percent sign") << "50%" << QStringList{"C2"};
        QTest::newRow("quote") << "o'neil" << QStringList{"C3"};
        QTest::newRow("number") << "12.5" << QStringList{"C4"};
        QTest::newRow("date") << "05/03/2021" << QStringList{"C1"};
        QTest::newRow("nothing") << "zzz" << QStringList{};
    }
    void searchBox()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        ToolsUser user;
        QVERIFY(user.signedIn());
        std::unique_ptr<TQDBFormListPrueba> list(user.openList());
        // The search is applied by reopening QueryMaster, so counting AfterOpen proves one run per
        // burst of keys.
        QSignalSpy opened(list->QueryMaster, &TDataSet::AfterOpen);
        QTest::keyClicks(list->wwSearchBox, text);
        // Right after typing, the delay timer runs and no search has run yet; QTRY then waits for
        // it to fire.
        QVERIFY(list->TimerDelaySearch->isActive());
        QVERIFY(opened.isEmpty());
        QTRY_COMPARE(opened.size(), 1);
        QVERIFY(!list->TimerDelaySearch->isActive());
        QCOMPARE(sorted(ids(list.get())), found);
        // The rebuilt SQL still ends ordered by ID_CUENTAS.
        QVERIFY(list->QueryMaster->SQL().endsWith(QLatin1String("ORDER BY ID_CUENTAS")));

        // Refrescar drops the search and shows all five rows again.
        list->ActionRefrescar->trigger();
        QCOMPARE(list->QueryMaster->RecordCount(), 5);
    }

    // Clearing the search shows the rows it started from as the cache holds them now, also when they
    // changed while the search was shown.
    void clearedSearch_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("shown");
        // Rows as id and description joined by a blank; C5's empty description leaves a trailing
        // blank.
        const QStringList all{"C1 Panadería", "C2 Pan 50% dto", "C3 O'Neil", "C4 Banco", "C5 "};
        QTest::newRow("nothing changed") << QString() << all;
        // Only statements containing :u are run with the user as parameter.
        QTest::newRow("a row added") << "INSERT INTO CUENTAS (PartitionKey, RowKey, ID_CUENTAS, Descripcion) VALUES (:u, 'r6', 'C6', 'Caja')"
                                     << all + QStringList{"C6 Caja"};
        QTest::newRow("a row deleted") << "DELETE FROM CUENTAS WHERE ID_CUENTAS = 'C4'"
                                       << QStringList{"C1 Panadería", "C2 Pan 50% dto", "C3 O'Neil", "C5 "};
        QTest::newRow("a value changed") << "UPDATE CUENTAS SET Descripcion = 'Tarjeta' WHERE ID_CUENTAS = 'C5'"
                                         << QStringList{"C1 Panadería", "C2 Pan 50% dto", "C3 O'Neil", "C4 Banco", "C5 Tarjeta"};
        // Adding a column changes no row, but the reopened query must include it, as the last
        // check shows.
        QTest::newRow("a column added") << "ALTER TABLE CUENTAS ADD COLUMN Nota TEXT" << all;
    }
    void clearedSearch()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, shown);
        ToolsUser user;
        QVERIFY(user.signedIn());
        std::unique_ptr<TQDBFormListPrueba> list(user.openList());
        const auto rows = [&list] {
            return rowValues(list.get(), {QStringLiteral("ID_CUENTAS"), QStringLiteral("Descripcion")});
        };
        QSignalSpy opened(list->QueryMaster, &TDataSet::AfterOpen);
        QTest::keyClicks(list->wwSearchBox, QStringLiteral("pan"));
        QTRY_COMPARE(opened.size(), 1);
        // "pan" leaves the two rows whose descriptions start with Pan.
        QCOMPARE(rows(), QStringList({"C1 Panadería", "C2 Pan 50% dto"}));

        if (!change.isEmpty())
            user.module()->FDConnectionLocal->ExecSQL(change, change.contains(QLatin1String(":u")) ? QVariantList{user.user()} : QVariantList{});
        // Select all and Backspace empty the box, which starts a second delayed reopening.
        QTest::keyClick(list->wwSearchBox, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(list->wwSearchBox, Qt::Key_Backspace);
        QTRY_COMPARE(opened.size(), 2);
        QCOMPARE(rows(), shown);
        // The rows are read afresh, so a column added meanwhile appears as a field; in every other
        // case Nota is absent.
        QCOMPARE(list->QueryMaster->FindField(QStringLiteral("Nota")) != nullptr, change.contains(QLatin1String("Nota")));
    }

    // A click on a title sorts by that column, a second click reverses it, another title sorts that column;
    // the sorted title shows its arrow; dragging a title does not sort.
    void titleSorting()
    {
        ToolsUser user;
        QVERIFY(user.signedIn());
        std::unique_ptr<TQDBFormListPrueba> list(user.openList());
        // Shown and exposed so the header has real geometry for titleCenter.
        list->show();
        QVERIFY(QTest::qWaitForWindowExposed(list.get()));
        TwwDataGrid *grid = list->wwDataGrid;
        QWidget *titles = grid->horizontalHeader()->viewport();
        // Moves the pointer over the title before clicking it there, as a user's hand would.
        const auto click = [&](const QString &field) {
            QTest::mouseMove(titles, titleCenter(grid, field));
            QTest::mouseClick(titles, Qt::LeftButton, {}, titleCenter(grid, field));
        };
        // Cursor on the last row, to show that sorting brings it back to the first.
        list->QueryMaster->Last();
        click(QStringLiteral("Saldo"));
        QCOMPARE(list->QueryMaster->RecNo(), 1);
        // Ascending Saldo: -20.5 (C3), 0 (C5), 12.5 (C4), 100 (C2), 150 (C1).
        QCOMPARE(ids(list.get()), QStringList({"C3", "C5", "C4", "C2", "C1"}));
        // The sort is an index on the dataset, written as field name and :A for ascending.
        QCOMPARE(list->QueryMaster->IndexFieldNames(), QStringLiteral("Saldo:A"));
        click(QStringLiteral("Saldo"));
        QCOMPARE(ids(list.get()), QStringList({"C1", "C2", "C4", "C5", "C3"}));
        QVERIFY(grid->SortDescending());
        click(QStringLiteral("Descripcion"));
        // Another title starts ascending again: the empty description of C5 first, and "Pan 50%
        // dto" before "Panadería" because a blank sorts before a letter.
        QCOMPARE(ids(list.get()), QStringList({"C5", "C4", "C3", "C2", "C1"}));
        QCOMPARE(grid->SortFieldName(), QStringLiteral("Descripcion"));

        // The arrow: drawn at the right end of the sorted title only, a different one for each direction.
        const auto drawn = [&](const QString &field) {
            // Paints the grid's after-draw hook for one column onto a white 200 by 30 image, so
            // arrows can be compared pixel by pixel without painting the grid.
            QImage image(200, 30, QImage::Format_ARGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            TwwCustomDrawCellAttributes cell;
            cell.Column = grid->ColumnByFieldName(field);
            cell.Canvas = &painter;
            cell.Rect = image.rect();
            list->wwDataGridCustomAfterDrawCell(grid, cell);
            return image;
        };
        const QImage ascending = drawn(QStringLiteral("Descripcion"));
        // The left 184 pixels match for the sorted and an unsorted title, so the arrow lies in the
        // rightmost 16; the whole images differ, so it is drawn for Descripcion only.
        QVERIFY(ascending.copy(0, 0, 200 - 16, 30) == drawn(QStringLiteral("Saldo")).copy(0, 0, 200 - 16, 30));
        QVERIFY(ascending != drawn(QStringLiteral("Saldo")));
        click(QStringLiteral("Descripcion"));
        // After the second click the sort is descending and the arrow is a different one.
        QVERIFY(drawn(QStringLiteral("Descripcion")) != ascending);

        // Sorting holds over a search, which opens the query again.
        list->QueryMaster->setIndexFieldNames(QStringLiteral("Saldo:A"));
        // Searching ".5" reopens the query; C3's -20.5 still comes before C4's 12.5, so the index
        // survived the reopening.
        DataModuleMain->qSearchSQL(list->QueryMaster, list->sSQLEdit, QStringLiteral(".5"), QString());
        QCOMPARE(ids(list.get()), QStringList({"C3", "C4"}));

        // A drag over the titles moves columns and does not sort.
        const QPoint from = titleCenter(grid, QStringLiteral("Activa"));
        QTest::mousePress(titles, Qt::LeftButton, {}, from);
        // Built by hand with LeftButton in the buttons state, so the header sees motion with the
        // button down.
        QMouseEvent move(QEvent::MouseMove, from + QPoint(30, 0), titles->mapToGlobal(from + QPoint(30, 0)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(titles, &move);
        QTest::mouseRelease(titles, Qt::LeftButton, {}, from + QPoint(30, 0));
        QCOMPARE(list->QueryMaster->IndexFieldNames(), QStringLiteral("Saldo:A"));
    }

    // The chooser lists every column but the service ones, hidden ones unticked; what it hides is saved
    // with the layout and comes back.
    void columnChooser()
    {
        ToolsUser user;
        QVERIFY(user.signedIn());
        // A QPointer, because closing the list frees it, which the QTRY_VERIFY below waits for.
        QPointer<TQDBFormListPrueba> list = user.openList();
        // Hidden before the chooser opens, so its row must show unticked.
        list->wwDataGrid->ColumnByFieldName(QStringLiteral("ID_CUENTAS"))->setVisible(false);
        QTest::mouseClick(list->SpeedButtonConfigurar, Qt::LeftButton);
        QVERIFY(!list->wwListBoxColumns->isHidden());
        QStringList rows;
        for (int i = 0; i < list->wwListBoxColumns->count(); ++i)
            rows << list->wwListBoxColumns->RowValue(i).toString() + (list->wwListBoxColumns->IsChecked(i) ? "+" : "-");
        QCOMPARE(rows, QStringList({"ID_CUENTAS-", "Descripcion+", "Saldo+", "Alta+", "Activa+"}));

        // Unticking row 2, Saldo, hides the column at once, both on the column object and in the
        // view.
        list->wwListBoxColumns->item(2)->setCheckState(Qt::Unchecked);
        QVERIFY(!list->wwDataGrid->ColumnByFieldName(QStringLiteral("Saldo"))->Visible());
        QVERIFY(list->wwDataGrid->isColumnHidden(list->wwDataGrid->ColumnIndex(list->wwDataGrid->ColumnByFieldName("Saldo"))));
        QTest::mouseClick(list->SpeedButtonConfigurar, Qt::LeftButton);
        QVERIFY(list->wwListBoxColumns->isHidden());
        // The next list comes from the same user and must read back the layout saved when this one
        // was closed.
        list->close();
        QTRY_VERIFY(list.isNull());

        std::unique_ptr<TQDBFormListPrueba> again(user.openList());
        QVERIFY(!again->wwDataGrid->ColumnByFieldName(QStringLiteral("Saldo"))->Visible());
        QTest::mouseClick(again->SpeedButtonConfigurar, Qt::LeftButton);
        QVERIFY(!again->wwListBoxColumns->IsChecked(2));
        // Ticking the row again shows the column, so the chooser works in both directions.
        again->wwListBoxColumns->item(2)->setCheckState(Qt::Checked);
        QVERIFY(again->wwDataGrid->ColumnByFieldName(QStringLiteral("Saldo"))->Visible());
    }

    // The filter's field list and the column chooser name the columns by the titles the grid shows, whole;
    // Booleans read "Sí" and "No".
    void titlesAndBooleans()
    {
        ToolsUser user;
        QVERIFY(user.signedIn());
        std::unique_ptr<TQDBFormListPrueba> list(user.openList());
        // A long title, so the field combo and the chooser have to widen instead of cutting it.
        const QString title = QStringLiteral("Descripción de la cuenta en el banco");
        list->wwDataGrid->ColumnByFieldName(QStringLiteral("Descripcion"))->setTitle(title);
        list->show();
        QVERIFY(QTest::qWaitForWindowExposed(list.get()));
        const int activa = list->wwDataGrid->ColumnIndex(list->wwDataGrid->ColumnByFieldName(QStringLiteral("Activa")));
        // Row 0 is C1 with Activa 1 and row 1 is C2 with Activa 0, in the order the list opened
        // with.
        QCOMPARE(list->wwDataGrid->model()->index(0, activa).data().toString(), QStringLiteral("Sí"));
        QCOMPARE(list->wwDataGrid->model()->index(1, activa).data().toString(), QStringLiteral("No"));

        QTest::mouseClick(list->SpeedButtonFiltrar, Qt::LeftButton);
        QStringList offered;
        for (int i = 0; i < list->ComboBoxField->count(); ++i)
            offered << list->ComboBoxField->itemText(i);
        // Only the retitled column appears by its title; the others keep their field names.
        QCOMPARE(offered, QStringList({"ID_CUENTAS", title, "Saldo", "Alta", "Activa"}));
        list->ComboBoxField->setCurrentIndex(1);
        // Waits until the layout has widened the combo past the title's text width.
        QTRY_VERIFY(list->ComboBoxField->width() > list->ComboBoxField->fontMetrics().horizontalAdvance(title));
        list->ComboBoxFilterSymbolText->setCurrentIndex(6);
        list->EditValue->setText(QStringLiteral("pan"));
        QTest::keyClick(list->EditValue, Qt::Key_Return);
        // Choosing a column by its title still filters on the underlying field name.
        QCOMPARE(list->QueryMaster->Filter(), QStringLiteral("Descripcion LIKE '%pan%'"));
        QCOMPARE(sorted(ids(list.get())), QStringList({"C1", "C2"}));

        QTest::mouseClick(list->SpeedButtonConfigurar, Qt::LeftButton);
        QCOMPARE(list->wwListBoxColumns->item(1)->text(), title);
        TwwListBox *chooser = list->wwListBoxColumns;
        // The long title's row fits inside the chooser's viewport, so it shows whole.
        QTRY_VERIFY(chooser->visualItemRect(chooser->item(1)).width() <= chooser->viewport()->width());
    }

    // In a tab, Enter and a double click on a row open it for modification, a double click on a title
    // does nothing, and "Seleccionar" is never shown.
    void enterAndDoubleClickInATab_data()
    {
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<bool>("opens");
        QTest::newRow("Enter") << "enter" << true;
        QTest::newRow("double click on a row") << "row" << true;
        QTest::newRow("double click on a title") << "title" << false;
    }
    void enterAndDoubleClickInATab()
    {
        QFETCH(QString, gesture);
        QFETCH(bool, opens);
        ToolsUser user;
        QVERIFY(user.signedIn());
        std::unique_ptr<TQDBFormListPrueba> list(user.openList());
        // As the main window does: normal form style, the panel moved into a tab.
        list->setWindowFlag(Qt::WindowStaysOnTopHint, false);
        // PanelContainer is moved into a plain widget standing for a tab page; the list window
        // itself is never shown.
        QWidget tab;
        (new QVBoxLayout(&tab))->addWidget(list->PanelContainer);
        tab.resize(800, 400);
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        // Seleccionar is hidden from the start while the list lives in a tab.
        QVERIFY(!list->ActionSeleccionar->isVisible());
        TwwDataGrid *grid = list->wwDataGrid;
        // RecNo 2 is C2, which is also grid row 1 used by the double click, so every gesture
        // points at the same row.
        list->QueryMaster->setRecNo(2);
        if (gesture == QLatin1String("enter"))
            QTest::keyClick(grid, Qt::Key_Return);
        else if (gesture == QLatin1String("row"))
            doubleClick(grid->viewport(), rowCenter(grid, 1));
        else
            doubleClick(grid->horizontalHeader()->viewport(), titleCenter(grid, "Saldo"));
        QCOMPARE(list->pFormEdit->isVisible(), opens);
        QVERIFY(!list->ActionSeleccionar->isVisible());
        if (!opens)
            return;
        // The record window's title is the list's followed by » Modificar, and its dataset holds
        // C2.
        QCOMPARE(list->pFormEdit->windowTitle(), list->windowTitle() + QStringLiteral(" » Modificar"));
        QCOMPARE(list->ClientDataSetMaster->FieldByName(QStringLiteral("ID_CUENTAS"))->AsString(), QStringLiteral("C2"));
    }

    // A list that is not in a tab is a selection pop-up: "Seleccionar" or a double click hands the field
    // named by TagString to the TagObject edit, answers OK and closes; the window is freed.
    void selectionPopUp_data()
    {
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<bool>("withEdit");
        QTest::newRow("Seleccionar") << "button" << true;
        QTest::newRow("double click") << "double click" << true;
        QTest::newRow("no edit to fill") << "button" << false;
    }
    void selectionPopUp()
    {
        QFETCH(QString, gesture);
        QFETCH(bool, withEdit);
        ToolsUser user;
        QVERIFY(user.signedIn());
        // record owns the edit and outlives the list, so the edit can still be read once the list
        // is freed.
        QWidget record;
        auto *edit = new TwwEdit(&record);
        QPointer<TQDBFormListPrueba> list = user.openList();
        // Without a TagObject the selection still answers OK and closes, but nothing is filled.
        if (withEdit)
            list->setTagObject(edit);
        // TagString names the field whose value is handed to the edit.
        list->setTagString(QStringLiteral("Descripcion"));
        list->show();
        QVERIFY(QTest::qWaitForWindowExposed(list.data()));
        QVERIFY(list->ActionSeleccionar->isVisible() && list->ActionSeleccionar->isEnabled());
        // Makes C4 current for the button; the double click picks grid row 3, which is C4 as well.
        QVERIFY(list->QueryMaster->Locate(QStringLiteral("ID_CUENTAS"), QStringLiteral("C4")));
        if (gesture == QLatin1String("button"))
            list->ActionSeleccionar->trigger();
        else
            doubleClick(list->wwDataGrid->viewport(), rowCenter(list->wwDataGrid, 3));
        // C4's description reaches the edit when there is one.
        QCOMPARE(edit->text(), withEdit ? QStringLiteral("Banco") : QString());
        QCOMPARE(list->ModalResult(), 1);
        QVERIFY(!list->isVisible());
        // The closed window deletes itself; QTRY waits for that.
        QTRY_VERIFY(list.isNull());
    }

    // A list script opens another list as a modal selection pop-up and reads the chosen row.
    void scriptOpensASelectionPopUp()
    {
        ToolsUser user;
        QVERIFY(user.signedIn());
        // The script is stored for the user under the list's script name; Elegir opens a second
        // list modally with TagString set to its argument and returns that field of the chosen
        // row, or "nada" when the pop-up is not answered OK.
        user.module()->FDConnectionLocal->ExecSQL(
            QStringLiteral("INSERT INTO SCRIPTS (PartitionKey, RowKey, Nombre, Script) VALUES (?, 'script', "
                           "'QDBFormListPrueba.tms', ?)"),
            {user.user(), QStringLiteral("function Elegir(s: String): String;\n"
                                         "var f: TQDBFormListPrueba;\n"
                                         "begin\n"
                                         "  f := TQDBFormListPrueba.Create(nil);\n"
                                         "  f.TagString := s;\n"
                                         "  if f.ShowModal = mrOk then Result := qGetCurrentValue(f, s)\n"
                                         "  else Result := 'nada';\n"
                                         "end;\n")});
        std::unique_ptr<TQDBFormListPrueba> list(user.openList());
        // The script loads after the list opens, so the test waits for qScript.
        QTRY_VERIFY(list->qScript);
        QPointer<TQDBFormList> popUp;
        // ShowModal runs its own event loop, so the pop-up can only be driven from a timer: every
        // 20 ms it looks for an active modal TQDBFormList other than the list itself, then stops,
        // makes C3 current and selects.
        QTimer choose;
        connect(&choose, &QTimer::timeout, [&] {
            auto *shown = qobject_cast<TQDBFormList *>(QApplication::activeModalWidget());
            if (!shown || shown == list.get())
                return;
            choose.stop();
            popUp = shown;
            shown->QueryMaster->Locate(QStringLiteral("ID_CUENTAS"), QStringLiteral("C3"));
            shown->ActionSeleccionar->trigger();
        });
        choose.start(20);
        // The function name and its argument, passed as sender, are how this test has
        // DataSourceMasterDataChange run Elegir with Descripcion.
        TStringList call(QStringList{QStringLiteral("Elegir"), QStringLiteral("Descripcion")});
        list->DataSourceMasterDataChange(&call, nullptr);
        // Waits for either a result or a message, so a failing script ends the wait early instead
        // of timing out.
        QTRY_VERIFY(!user.module()->vScriptResult.toString().isEmpty() || !user.module().messages().isEmpty());
        QCOMPARE(user.module().messages().join(QLatin1Char('|')), QString());
        QCOMPARE(user.module()->vScriptResult.toString(), QStringLiteral("O'Neil"));
        // The pop-up must be freed after closing, not left behind.
        QVERIFY(QTest::qWaitFor([&] { return popUp.isNull(); }));
    }

    // In a record window of a list, a search button runs the list's script function with its field, and
    // a lookup combo offers the rows of its source table and puts the picked one into the edited row.
    void recordWindowSearchButtonAndLookupCombo()
    {
        ToolsUser user;
        QVERIFY(user.signedIn());
        // Two functions: FormShow returns its argument, and Buscar posts "Buscar:" plus its
        // argument as a message and returns the argument.
        user.module()->FDConnectionLocal->ExecSQL(
            QStringLiteral("INSERT INTO SCRIPTS (PartitionKey, RowKey, Nombre, Script) VALUES (?, 'script', "
                           "'QDBFormListPrueba.tms', ?)"),
            {user.user(), QStringLiteral("function FormShow(s: String): String; begin Result := s; end;\n"
                                         "function Buscar(s: String): String; begin qMsg('Buscar:' + s, 1); "
                                         "Result := s; end;")});
        std::unique_ptr<TQDBFormListPrueba> list(user.openList());
        QTRY_VERIFY(list->qScript);
        // The record window is the list's pFormEdit, cast to the test's record form to reach its
        // controls.
        auto *record = static_cast<TQDBFormPrueba *>(list->pFormEdit.data());
        auto *button = new TSearchEditButton(record->DBEditCuenta);
        // The button's text carries its setting: the script function to run and the field passed
        // to it.
        button->setText(QStringLiteral("Function=Buscar,Field=ID_CUENTAS"));
        auto *combo = new TwwComboEdit(record->wwEditDescripcion->parentWidget());
        combo->setGeometry(120, 80, 200, 24);
        // The combo's items come from the Cuentas table by Descripcion, and the picked one goes
        // into the master's Descripcion field.
        combo->setTagString(QStringLiteral("Table=Cuentas,KeyFrom=Descripcion"));
        combo->setDataSource(record->BindSourceDBMaster);
        combo->setDataField(QStringLiteral("Descripcion"));
        DataModuleMain->SetMainConfig(record);
        list->show();
        list->QueryMaster->Locate(QStringLiteral("ID_CUENTAS"), QStringLiteral("C1"));
        // DataSetEdit1 opens C1 in the record window.
        list->DataSetEdit1->trigger();
        QVERIFY(QTest::qWaitForWindowActive(record));

        // The record window's "FormShow" first: a call within 10 ms would replace the button's.
        QTRY_COMPARE(user.module()->vScriptResult.toString(), QStringLiteral("Tabla=, Clave="));
        button->trigger();
        // Buscar ran with the button's field and posted exactly one message.
        QTRY_COMPARE(user.module().messages(), QStringList{"Buscar:ID_CUENTAS"});
        QCOMPARE(user.module()->vScriptResult.toString(), QStringLiteral("ID_CUENTAS"));

        combo->setFocus();
        QVERIFY(combo->hasFocus());
        combo->DropDown();
        // Every description is offered, the empty one included; sorted because their order is not
        // checked.
        QCOMPARE(sorted(combo->Items()), QStringList({"", "Banco", "O'Neil", "Pan 50% dto", "Panadería"}));
        // The drop-down is a QListWidget child of the combo, clicked like a user would.
        auto *items = combo->findChild<QListWidget *>();
        QVERIFY(items);
        QListWidgetItem *banco = items->findItems(QStringLiteral("Banco"), Qt::MatchExactly).value(0);
        QVERIFY(banco);
        QTest::mouseClick(items->viewport(), Qt::LeftButton, {}, items->visualItemRect(banco).center());
        record->DBEditCuenta->setFocus();
        // Once focus has moved to another edit, the edited row holds the picked description.
        QCOMPARE(list->ClientDataSetMaster->FieldByName(QStringLiteral("Descripcion"))->AsString(), QStringLiteral("Banco"));
        QTest::mouseClick(record->ButtonCancelar, Qt::LeftButton);
    }

    // Each export menu item writes its format to the chosen file, with the format's extension when the
    // name has none, and asks the desktop to open it; a file that cannot be written is reported and
    // nothing is opened; a cancelled dialog writes nothing.
    void exportFile_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QByteArray>("start");
        // typed is the file dialog's answer inside a temporary folder, written the file expected
        // there, and start its first bytes.
        QTest::newRow("HTML") << "MenuItemHTML" << "exp" << "exp.html" << QByteArray("<!DOCTYPE html>");
        QTest::newRow("Excel") << "MenuItemXLS" << "exp" << "exp.slk" << QByteArray("ID;PWXL");
        QTest::newRow("Texto with a name of its own") << "MenuItemTxt" << "cuentas.csv" << "cuentas.csv" << QByteArray("\xEF\xBB\xBF");
        QTest::newRow("XML") << "MenuItemXML" << "exp" << "exp.xml" << QByteArray("<?xml");
        // archivo is created below as a plain file, so archivo/exp cannot be written; an empty
        // typed answer cancels the dialog.
        QTest::newRow("unwritable") << "MenuItemHTML" << "archivo/exp" << "" << QByteArray();
        QTest::newRow("cancelled") << "MenuItemXML" << "" << "" << QByteArray();
    }
    void exportFile()
    {
        QFETCH(QString, item);
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QFETCH(QByteArray, start);
        ToolsUser user;
        QVERIFY(user.signedIn());
        // Created before the list, so any file the export asks the desktop to open lands in
        // opened.files.
        OpenedFiles opened;
        std::unique_ptr<TQDBFormListPrueba> list(user.openList());
        list->show();
        QVERIFY(QTest::qWaitForWindowExposed(list.get()));
        QTemporaryDir folder;
        // The file that stands in the way of the unwritable row's path.
        QFile blocker(folder.filePath(QStringLiteral("archivo")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        QTest::mousePress(list->SpeedButtonExportar, Qt::LeftButton);
        QTRY_VERIFY(list->PopupMenuExport->isVisible());
        // Pressing the export button shows its menu at the button's bottom-left corner, in global
        // coordinates.
        QCOMPARE(list->PopupMenuExport->pos(), list->SpeedButtonExportar->mapToGlobal(QPoint(0, list->SpeedButtonExportar->height())));
        // The menu is hidden before the release; the item is then triggered directly.
        list->PopupMenuExport->hide();
        QTest::mouseRelease(list->SpeedButtonExportar, Qt::LeftButton);

        auto *menuItem = list->findChild<QAction *>(item);
        // Queues the dialog's answer before the item runs; an empty string stands for cancel.
        FileDialogAnswer::next(typed.isEmpty() ? QString() : folder.filePath(typed));
        menuItem->trigger();
        if (written.isEmpty()) {
            QCOMPARE(opened.files, QStringList{});
            // Only the blocking file remains, so nothing was written.
            QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"archivo"});
            // A cancelled dialog reports nothing; a failed write reports exactly one message.
            QCOMPARE(user.module().messages().size(), typed.isEmpty() ? 0 : 1);
            if (!typed.isEmpty())
                QVERIFY(user.module().messages().first().startsWith(QStringLiteral("No se ha podido exportar a «")));
            return;
        }
        const QString path = folder.filePath(written);
        // The written file, with the format's extension added when the name had none, is handed to
        // the desktop exactly once.
        QCOMPARE(opened.files, QStringList{path});
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        QVERIFY(content.startsWith(start));
        // The content holds row data, checked through the start of C1's description.
        QVERIFY(content.contains("Panader"));
        QVERIFY(user.module().messages().isEmpty());
    }
};

// Creates the QApplication the widgets need and runs every private slot of TestListTools in order.
QTEST_MAIN(TestListTools)
#include "tst_listtools.moc"

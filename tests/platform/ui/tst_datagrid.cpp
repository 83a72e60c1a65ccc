/*
 * Qt Test cases for the data-bound grid, each built on GridFixture: a client dataset with four
 * fields and three records, bound through a data source to the grid. They check which columns
 * appear, how cells render display formats and check boxes, how the selected row and the dataset
 * cursor follow each other, in-place editing and the editing keys, custom drawing, the footer, and
 * columns and rows moved or sized by the user. initTestCase sets the Spanish default locale, so
 * numbers show comma decimals and dot grouping. Cell text is read through the grid's model, the
 * path a view uses to draw.
 */
#include "TClientDataSet.h"
#include "TDataSource.h"
#include "TwwDataGrid.h"

#include <QHeaderView>
#include <QTest>

// Three records: (Pan, 1234.5, 05/03/2021, true), (Sal, null, null, false), (Té, 0, 06/03/2021, false).
class GridFixture {
public:
    // Fields are defined before CreateDataSet; after appending, the cursor goes back to the first
    // record before binding, so the grid opens with row 0 current.
    GridFixture()
    {
        data.AddFieldDef(QStringLiteral("Nombre"), TFieldType::ftString, 40);
        data.AddFieldDef(QStringLiteral("Importe"), TFieldType::ftFloat);
        data.AddFieldDef(QStringLiteral("Fecha"), TFieldType::ftDateTime);
        data.AddFieldDef(QStringLiteral("Activo"), TFieldType::ftBoolean);
        data.CreateDataSet();
        add({QStringLiteral("Pan"), 1234.5, QDateTime(QDate(2021, 3, 5), QTime(0, 0)), true});
        add({QStringLiteral("Sal"), QVariant(), QVariant(), false});
        add({QStringLiteral("Té"), 0.0, QDateTime(QDate(2021, 3, 6), QTime(0, 0)), false});
        data.First();
        source.setDataSet(&data);
        grid.setDataSource(&source);
    }

    // Reads the display text of a cell through the model, so column formats and custom drawing
    // both apply.
    QString cell(int row, int column) const { return grid.model()->index(row, column).data().toString(); }
    // Field names of the grid's columns in column order, used to see which columns exist and where
    // they sit.
    QStringList fieldNames() const
    {
        QStringList names;
        for (int i = 0; i < grid.ColumnCount(); ++i)
            names << grid.Columns(i)->FieldName();
        return names;
    }

    TClientDataSet data;
    TDataSource source;
    TwwDataGrid grid;

private:
    // Values are matched to fields by position, so each list follows the order of the field
    // definitions; an empty QVariant stands for a null field.
    void add(const QVariantList &values)
    {
        data.Append();
        for (int i = 0; i < values.size(); ++i)
            data.Fields()->Fields(i)->setValue(values.at(i));
        data.Post();
    }
};

class TestDataGrid : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain)); }

    // Without own columns the grid shows one column per field; adding one replaces all of them,
    // and closing and reopening the dataset keeps that single own column with its title.
    void columnsOfTheFieldsUntilOwnColumns()
    {
        GridFixture f;
        QCOMPARE(f.fieldNames(), QStringList({"Nombre", "Importe", "Fecha", "Activo"}));
        f.grid.AddColumn(QStringLiteral("importe"), QStringLiteral("Cantidad"));
        QCOMPARE(f.fieldNames(), QStringList({"importe"}));
        QCOMPARE(f.grid.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Cantidad"));
        f.data.Close();
        f.data.Open();
        QCOMPARE(f.fieldNames(), QStringList({"importe"}));
    }

    void cellsShowDisplayFormats_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("columnFormat");
        QTest::addColumn<QString>("fieldFormat");
        QTest::addColumn<QStringList>("cells");
        // The column format wins over the field's; its third section is empty quotes, so both the
        // null and the zero record show nothing, while 1234.5 shows as "1.234,50 €".
        QTest::newRow("column format") << "Importe" << "#,##0.00 €;;\"\"" << "0.0"
                                       << QStringList({"1.234,50 €", "", ""});
        // Only a field format applies here; it has no zero section, so zero shows as "0,0" while
        // null stays empty.
        QTest::newRow("field format") << "Importe" << "" << "#,##0.0" << QStringList({"1.234,5", "", "0,0"});
        QTest::newRow("plain") << "Importe" << "" << "" << QStringList({"1234,5", "", "0"});
        QTest::newRow("date") << "Fecha" << "dd/mm/yyyy" << "" << QStringList({"05/03/2021", "", "06/03/2021"});
        // A string field shows its text unchanged despite the numeric column format.
        QTest::newRow("text ignores formats") << "Nombre" << "0.00" << "" << QStringList({"Pan", "Sal", "Té"});
    }
    void cellsShowDisplayFormats()
    {
        QFETCH(QString, field);
        QFETCH(QString, columnFormat);
        QFETCH(QString, fieldFormat);
        QFETCH(QStringList, cells);
        GridFixture f;
        f.data.FieldByName(field)->setDisplayFormat(fieldFormat);
        // Adding an own column leaves only that one, so every expected cell is in column 0.
        f.grid.AddColumn(field)->setDisplayFormat(columnFormat);
        QCOMPARE(QStringList({f.cell(0, 0), f.cell(1, 0), f.cell(2, 0)}), cells);
    }

    void checkBoxColumn()
    {
        GridFixture f;
        // A check-box column reports the boolean through CheckStateRole and leaves the display
        // text empty.
        f.grid.AddColumn(QStringLiteral("Activo"))->setControlType(TwwColumn::gdctCheckbox);
        QCOMPARE(f.grid.model()->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(f.grid.model()->index(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QCOMPARE(f.cell(0, 0), QString());
    }

    // Cursor and selection follow each other both ways; RecNo counts from 1, so selecting row 2
    // makes record 3 current, and the selected column reports its field.
    void selectedRowIsTheCurrentRecord()
    {
        GridFixture f;
        QCOMPARE(f.grid.currentIndex().row(), 0);
        f.data.Next();
        QCOMPARE(f.grid.currentIndex().row(), 1);
        f.grid.setCurrentIndex(f.grid.model()->index(2, 1));
        QCOMPARE(f.data.RecNo(), 3);
        QCOMPARE(f.grid.SelectedColumn()->FieldName(), QStringLiteral("Importe"));
        // A field changed in edit state shows in the grid before any Post.
        f.data.Edit();
        f.data.FieldByName(QStringLiteral("Nombre"))->setAsString(QStringLiteral("Café"));
        QCOMPARE(f.cell(2, 0), QStringLiteral("Café"));
    }

    // With dgEditing cells write their records: the row goes into edit state and is posted when another
    // row becomes current. Without it nothing is editable.
    void editingCells()
    {
        GridFixture f;
        // Before dgEditing is set, no cell is editable.
        QVERIFY(!(f.grid.model()->flags(f.grid.model()->index(0, 0)) & Qt::ItemIsEditable));
        f.grid.setOptions(f.grid.Options() | TwwDataGrid::dgEditing);
        QAbstractItemModel *model = f.grid.model();
        QVERIFY(model->flags(model->index(0, 0)) & Qt::ItemIsEditable);
        // Writing a cell in row 1 moves the cursor to record 2 and leaves it in edit state.
        QVERIFY(model->setData(model->index(1, 0), QStringLiteral("Azúcar")));
        QCOMPARE(f.data.RecNo(), 2);
        QCOMPARE(f.data.State(), TDataSet::dsEdit);
        // Making another row current posts the edited record and returns to browse state.
        f.grid.setCurrentIndex(model->index(0, 0));
        QCOMPARE(f.data.State(), TDataSet::dsBrowse);
        QCOMPARE(f.cell(1, 0), QStringLiteral("Azúcar"));

        // Column 3 is the boolean Activo; as a check box it takes a write at CheckStateRole and
        // stores true.
        f.grid.Columns(3)->setControlType(TwwColumn::gdctCheckbox);
        QVERIFY(model->flags(model->index(1, 3)) & Qt::ItemIsUserCheckable);
        QVERIFY(model->setData(model->index(1, 3), int(Qt::Checked), Qt::CheckStateRole));
        QVERIFY(f.data.FieldByName(QStringLiteral("Activo"))->AsBoolean());
    }

    // The key options: Down below the last row appends, Insert inserts, Ctrl+Delete deletes.
    void editingKeys()
    {
        GridFixture f;
        // Posted first so that no edit is pending when the keys arrive.
        f.data.Post();
        f.grid.setOptions(f.grid.Options() | TwwDataGrid::dgEditing);
        f.grid.setKeyOptions(TwwDataGrid::dgAllowAppend | TwwDataGrid::dgAllowInsert | TwwDataGrid::dgAllowDelete);
        // With the delete confirmation off, Ctrl+Delete deletes at once and no dialog blocks the
        // test.
        f.grid.setOptions(f.grid.Options() & ~TwwDataGrid::dgConfirmDelete);
        f.data.Last();
        // Down on the last record starts a fourth, appended record in insert state; Cancel drops
        // it again.
        QTest::keyClick(&f.grid, Qt::Key_Down);
        QCOMPARE(f.data.State(), TDataSet::dsInsert);
        QCOMPARE(f.data.RecordCount(), 4);
        f.data.Cancel();
        f.data.First();
        // Deleting the first record leaves two, with "Sal" now in row 0.
        QTest::keyClick(&f.grid, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(f.data.RecordCount(), 2);
        QCOMPARE(f.cell(0, 0), QStringLiteral("Sal"));
        // Insert starts a new record in front of the current first one, so RecNo is 1.
        QTest::keyClick(&f.grid, Qt::Key_Insert);
        QCOMPARE(f.data.State(), TDataSet::dsInsert);
        QCOMPARE(f.data.RecNo(), 1);
    }

    // A custom-draw handler changes what a data cell shows.
    void customDrawnCells()
    {
        GridFixture f;
        // The handler gets each data cell's attributes by reference and may change the text and
        // the font color; Row counts from 0 like the model, so row 1 is "Sal".
        f.grid.OnCustomDrawCell = [](QObject *, TwwCustomDrawCellAttributes &cell) {
            if (cell.Field->FieldName() == QLatin1String("Nombre") && cell.Row == 1) {
                cell.Text = QStringLiteral("Otra");
                cell.FontColor = Qt::red;
            }
        };
        QCOMPARE(f.cell(0, 0), QStringLiteral("Pan"));
        QCOMPARE(f.cell(1, 0), QStringLiteral("Otra"));
        // The changed font color comes back through ForegroundRole.
        QCOMPARE(f.grid.model()->index(1, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    }

    // The footer takes its height below the rows and leaves the titles above them.
    void footerBelowTheRows()
    {
        GridFixture f;
        f.grid.resize(400, 300);
        f.grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
        // Viewport geometry without a footer; its top lies below the column titles.
        const QRect without = f.grid.viewport()->geometry();
        QVERIFY(without.top() >= f.grid.horizontalHeader()->height());
        f.grid.setFooterHeight(30);
        f.grid.setOptions(f.grid.Options() | TwwDataGrid::dgShowFooter);
        // Showing the footer keeps the top and shortens the viewport by exactly the footer height,
        // 30 pixels.
        QCOMPARE(f.grid.viewport()->geometry().top(), without.top());
        QCOMPARE(f.grid.viewport()->geometry().height(), without.height() - 30);
    }

    void userMovesAndSizesColumns()
    {
        GridFixture f;
        QHeaderView *header = f.grid.horizontalHeader();
        // Moving header section 0 to visual place 2 reorders the grid's own columns, so "Nombre"
        // becomes column 2 and visual and logical indexes agree again.
        header->moveSection(0, 2);
        QCOMPARE(f.fieldNames(), QStringList({"Importe", "Fecha", "Nombre", "Activo"}));
        QCOMPARE(header->visualIndex(2), 2);
        QCOMPARE(f.cell(0, 2), QStringLiteral("Pan"));
        // A user resize of section 1 (Fecha, after the move) is written back to that column's
        // Width.
        header->resizeSection(1, 57);
        QCOMPARE(f.grid.Columns(1)->Width(), 57);

        // Moving column 2 back to 0 restores the field order; Fecha, sized 57 as column 1, now
        // sits at 2 and keeps 57.
        f.grid.MoveColumn(2, 0);
        f.grid.Columns(3)->setVisible(false);
        f.grid.Columns(0)->setWidth(140);
        QCOMPARE(f.fieldNames(), QStringList({"Nombre", "Importe", "Fecha", "Activo"}));
        QVERIFY(f.grid.isColumnHidden(3));
        QCOMPARE(f.grid.columnWidth(0), 140);
        QCOMPARE(f.grid.columnWidth(2), 57);
    }

    // A column moved within one update into the place of a hidden one keeps its width.
    void movedColumnKeepsItsWidth()
    {
        GridFixture f;
        // Inside the update bracket three own columns replace the field columns and Fecha moves to
        // place 0, where the hidden Nombre was; after EndUpdate Fecha keeps its 140 pixels and
        // Nombre, now column 1, stays hidden.
        f.grid.BeginUpdate();
        f.grid.AddColumn(QStringLiteral("Nombre"))->setVisible(false);
        f.grid.AddColumn(QStringLiteral("Importe"));
        TwwColumn *fecha = f.grid.AddColumn(QStringLiteral("Fecha"));
        fecha->setWidth(140);
        f.grid.MoveColumn(2, 0);
        f.grid.EndUpdate();
        QCOMPARE(fecha->Width(), 140);
        QCOMPARE(f.grid.columnWidth(0), 140);
        QVERIFY(f.grid.isColumnHidden(1));
    }

    // With row resizing the user drags a row's lower edge in the indicator column at the left; without it
    // there is no such column.
    void userSizesRows_data()
    {
        QTest::addColumn<bool>("rowResize");
        QTest::newRow("row resizing") << true;
        QTest::newRow("fixed rows") << false;
    }
    void userSizesRows()
    {
        QFETCH(bool, rowResize);
        GridFixture f;
        if (rowResize)
            f.grid.setOptions(f.grid.Options() | TwwDataGrid::dgRowResize);
        f.grid.resize(400, 300);
        f.grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
        QHeaderView *rows = f.grid.verticalHeader();
        // The row header shows only with dgRowResize.
        QCOMPARE(rows->isVisible(), rowResize);
        if (!rowResize)
            return;
        const int height = f.grid.rowHeight(0);
        // Midway across the header, on the last pixel line of row 0, where its lower edge can be
        // dragged.
        const QPoint edge(rows->width() / 2, rows->sectionViewportPosition(0) + height - 1);
        QTest::mousePress(rows->viewport(), Qt::LeftButton, {}, edge);
        QTest::mouseMove(rows->viewport(), edge + QPoint(0, 30));
        QTest::mouseRelease(rows->viewport(), Qt::LeftButton, {}, edge + QPoint(0, 30));
        // Dragging that edge 30 pixels down grows only row 0 by 30; row 1 keeps the old height.
        QCOMPARE(f.grid.rowHeight(0), height + 30);
        QCOMPARE(f.grid.rowHeight(1), height);
    }
};

QTEST_MAIN(TestDataGrid)
#include "tst_datagrid.moc"

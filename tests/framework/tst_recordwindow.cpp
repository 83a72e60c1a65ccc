/*
 * Tests the record window that is built from field definitions in the local CAMPOS table. Each
 * test makes a RecordFixture and inserts definitions for table "T" with define or defineWithKey.
 * It then calls build, which binds a TQDBFormPrueba to the fixture's one-row client dataset and
 * creates the controls, and checks the controls, labels, tabs, messages and stored field values.
 * Definitions must be inserted before build, because CreateRelatedComponents reads them at that
 * point. Data-driven tests pair each *_data slot with the slot of the same name, and initTestCase
 * registers the widget classes before any test runs.
 */
#include "DataError.h"
#include "DataModuleFixture.h"
#include "DataModuleWidgets.h"
#include "FieldProperties.h"
#include "RelatedComponentsBuilder.h"
#include "TBindSourceDB.h"
#include "TButton.h"
#include "TClientDataSet.h"
#include "TFDConnection.h"
#include "TImageControl.h"
#include "TLabel.h"
#include "TLayout.h"
#include "TQDBFormPrueba.h"
#include "TSignaturePad.h"
#include "TTabControl.h"
#include "TWebBrowser.h"
#include "TagObject.h"
#include "TToolBar.h"
#include "TwwComboEdit.h"
#include "TwwDataGrid.h"
#include "TwwEdit.h"
#include "TwwLookupComboEdit.h"
#include "UnitQFormHelpers.h"

#include <QAction>
#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
// An XML data packet with three fields and no rows, used as the "Valores" of a Memo definition to
// get a sub-table grid. Its PARAMS give Articulo the title "Artículo" and set Oculto to not
// visible, which subTableRowsInTheMemo checks on the grid's columns.
const QString SubTableTemplate = QStringLiteral(
    "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
    "<FIELD attrname=\"Articulo\" fieldtype=\"string\" WIDTH=\"40\"/><FIELD attrname=\"Cantidad\" fieldtype=\"r8\"/>"
    "<FIELD attrname=\"Oculto\" fieldtype=\"string\" WIDTH=\"10\"/></FIELDS>"
    "<PARAMS><PARAM Name=\"brevaneArticuloLabel\" Value=\"Artículo\"/><PARAM Name=\"brevaneOcultoVisible\" "
    "Value=\"FALSE\"/>"
    "</PARAMS></METADATA><ROWDATA></ROWDATA></DATAPACKET>");

// A data module over a local cache with field definitions, and a record window over one edited row of
// table "T", not owned by a list.
class RecordFixture {
public:
    // Builds the local tables and the row before any definition is added, so define can insert at
    // once and build finds a current record.
    RecordFixture()
    {
        // A user who may change data.
        m_module->bEdit = true;
        // RowKey is the primary key, so every definition needs its own key; define hands out
        // distinct ones from a counter.
        exec("CREATE TABLE CAMPOS (PartitionKey NVARCHAR(255), RowKey NVARCHAR(255), Timestamp NVARCHAR(30), "
             "ID_CAMPOS NVARCHAR(255), Tabla NVARCHAR(255), Clase NVARCHAR(255), Campo NVARCHAR(255), Tipo "
             "NVARCHAR(255), "
             "Etiqueta NVARCHAR(255), Valores MEMO, Componente NVARCHAR(255), Deshabilitado BIT, Propiedades MEMO, "
             "PRIMARY KEY(RowKey))");
        // The lookup table: the SQL lookups read it, and lookupStatementsOnlyRead checks that it
        // still has both rows afterwards.
        exec("CREATE TABLE L (ID NVARCHAR(255), Nombre NVARCHAR(255))");
        exec("INSERT INTO L VALUES ('1', 'Uno'), ('2', 'Dos')");
        // The field names match the "Campo" values the tests define, so the controls built for
        // Campo, Lineas and Firma have a field to bind to.
        row.AddFieldDef(QStringLiteral("Campo"), TFieldType::ftString, 255);
        row.AddFieldDef(QStringLiteral("Lineas"), TFieldType::ftMemo);
        row.AddFieldDef(QStringLiteral("Firma"), TFieldType::ftBlob);
        row.CreateDataSet();
        // Append then Post leaves one stored row as the current record; tests call Edit before
        // they change a field.
        row.Append();
        row.Post();
        // rowSource is the data source that build passes to CreateRelatedComponents.
        rowSource.setDataSet(&row);
    }
    // The form is created without a parent, so the fixture deletes it here. This body runs before
    // the members row and rowSource are destroyed, so the form goes before the dataset it is bound
    // to.
    ~RecordFixture() { delete form; }

    void exec(const char *sql) { m_module->FDConnectionLocal->ExecSQL(QLatin1String(sql)); }
    int count(const char *table)
    {
        // Used to prove that a refused statement left the table's rows alone.
        return m_module->FDConnectionLocal->ExecSQLScalar(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)).toInt();
    }
    // A definition made after the ones before: its row key sorts before theirs, as the program makes them.
    void define(const QString &campo, const QString &tipo, const QString &valores, const QString &propiedades,
        bool deshabilitado = false)
    {
        // Keys count down from 9000: the first definition gets "8999" and the second "8998". Each
        // newer definition therefore has the smaller key, and while keys keep four digits the text
        // order matches the number order.
        defineWithKey(QString::number(9000 - ++m_definitions), campo, tipo, valores, propiedades, deshabilitado);
    }
    // The table is always 'T' and the label is always "Etiqueta", which is why the tests expect
    // "Etiqueta:" as a label, a column title and a placeholder. Values bind to the ? marks in
    // order, and Deshabilitado goes into the BIT column.
    void defineWithKey(const QString &rowKey, const QString &campo, const QString &tipo, const QString &valores,
        const QString &propiedades, bool deshabilitado = false)
    {
        m_module->FDConnectionLocal->ExecSQL(
            QStringLiteral(
                "INSERT INTO CAMPOS (RowKey, Tabla, Campo, Tipo, Etiqueta, Valores, Deshabilitado, Propiedades) "
                "VALUES (?, 'T', ?, ?, 'Etiqueta', ?, ?, ?)"),
            {rowKey, campo, tipo, valores, deshabilitado, propiedades});
    }
    // The record window, with the controls for the definitions of "T" when build.
    TQDBFormPrueba *build(bool withDefinitions = true)
    {
        // Created with no parent; the fixture's destructor owns and deletes it.
        form = TForm::Create<TQDBFormPrueba>(nullptr);
        form->BindSourceDBMaster->setDataSet(&row);
        // Passing false leaves only the form's own controls, for tests that place the definitions
        // elsewhere, such as in a grid's columns.
        if (withDefinitions)
            form->CreateRelatedComponents(QStringLiteral("T"), &rowSource);
        return form;
    }
    template <typename T = QWidget> T *component(const QString &name) const
    {
        // Returns null when no component has that name, and also when its class does not match T,
        // because qobject_cast yields null on a mismatch.
        return qobject_cast<T *>(TForm::FindComponent(form, name));
    }
    // The messages the data module reported during the test, read from the module fixture; tests
    // count them to see that each fault was reported once.
    QStringList messages() const { return m_module.messages(); }

    // The single-row dataset the window edits; tests read stored values back from it.
    TClientDataSet row;
    TDataSource rowSource;
    TQDBFormPrueba *form = nullptr;

private:
    // Holds the local database files; it is declared before m_module so that its path exists when
    // m_module is initialized.
    QTemporaryDir m_data;
    // Members initialize in declaration order, so m_data.path() is valid here.
    DataModuleFixture m_module{m_data.path()};
    // Counts define calls to derive the next, smaller row key.
    int m_definitions = 0;
};

// Encodes a solid blue image of the given size as PNG bytes, so a test can store a real picture in
// a blob field and check its size.
QByteArray png(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer writes into bytes, so bytes holds the encoded PNG once save returns.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
}

class TestRecordWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Runs once before all test slots, so components can be created and found by class from
        // the first test on.
        DataModuleWidgets::Register();
    }

    // Each row gives raw "Propiedades" text, whether a lone LF separates entries, and the entries
    // expected.
    void propertiesText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("lineFeeds");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("commas") << "Left=1,Top=2" << true << QStringList{"Left=1", "Top=2"};
        QTest::newRow("CR LF") << "Left=1\r\nTop=2" << true << QStringList{"Left=1", "Top=2"};
        QTest::newRow("LF") << "Left=1\nTop=2" << true << QStringList{"Left=1", "Top=2"};
        QTest::newRow("LF not a separator for columns") << "Left=1\nTop=2" << false << QStringList{"Left=1\nTop=2"};
        // CR LF is the separator here, so the lone LF between Top=2 and Width=3 stays inside the
        // second entry.
        QTest::newRow("lone LF stays inside with CR LF")
            << "Left=1\r\nTop=2\nWidth=3" << true << QStringList{"Left=1", "Top=2\nWidth=3"};
        QTest::newRow("lone CR is no separator") << "Left=1\rTop=2" << true << QStringList{"Left=1\rTop=2"};
        QTest::newRow("quoted commas") << "\"Anchors=Left,Top\",Tab=A" << true
                                       << QStringList{"Anchors=Left,Top", "Tab=A"};
        QTest::newRow("doubled quote") << "\"Tab=a\"\"b\"" << true << QStringList{"Tab=a\"b"};
        QTest::newRow("blanks kept") << " Left = 1 ,Top=2" << true << QStringList{" Left = 1 ", "Top=2"};
        // A trailing comma yields an empty last entry rather than being dropped.
        QTest::newRow("trailing comma") << "Left=1," << true << QStringList{"Left=1", ""};
    }
    void propertiesText()
    {
        QFETCH(QString, text);
        QFETCH(bool, lineFeeds);
        QFETCH(QStringList, entries);
        // Converts the raw text into the comma form that splitCommaText reads. CR LF pairs become
        // commas when present; lone LFs become commas only when there is no CR LF and lineFeeds is
        // set. For example, "Left=1\r\nTop=2\nWidth=3" becomes "Left=1,Top=2\nWidth=3", which
        // splits into two entries.
        QString joined = text;
        if (joined.contains(QLatin1String("\r\n")))
            joined.replace(QLatin1String("\r\n"), QLatin1String(","));
        else if (lineFeeds)
            joined.replace(QLatin1Char('\n'), QLatin1Char(','));
        QCOMPARE(FieldProperties::splitCommaText(joined), entries);
        // The same text read through FieldProperties with the line-break rule that matches the
        // row.
        const FieldProperties properties(
            text, lineFeeds ? FieldProperties::LineBreaks::CrLfOrLf : FieldProperties::LineBreaks::CrLf);
        // An upper-case key finds "Left", so key lookup ignores case.
        if (entries.first() == QLatin1String("Left=1"))
            QCOMPARE(properties.integer(QStringLiteral("LEFT")), 1);
    }

    // Where a definition's control goes, and how, by the keys of its "Propiedades".
    void placementKeys_data()
    {
        // Each row gives one definition of field Campo and the placement expected for its control
        // TCampo.
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("propiedades");
        QTest::addColumn<bool>("deshabilitado");
        QTest::addColumn<QString>("parent");  // tab text, or the parent's name after "#"
        QTest::addColumn<QRect>("geometry");  // an empty size: not checked
        QTest::addColumn<QString>("label");  // "-": no label
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<bool>("enabled");
        // With no keys the control sits at x 115: it is shifted right by 115 to make room for its
        // label.
        QTest::newRow("nothing") << "Texto"
                                 << "" << false << "" << QRect(115, 0, 0, 0) << "Etiqueta:" << false << true;
        // Left=10, Top=20 puts the control at (125, 20) and its label at (10, 25), that is, 115 to
        // the left and 5 lower.
        QTest::newRow("label at Top + 5")
            << "Texto"
            << "Left=10,Top=20" << false << "" << QRect(125, 20, 0, 0) << "Etiqueta:" << false << true;
        // The value of ShowLabel is not checked: any value drops both the label and the 115 shift.
        QTest::newRow("ShowLabel with any value")
            << "Texto"
            << "ShowLabel=True,Left=10,Top=20" << false << "" << QRect(10, 20, 0, 0) << "-" << false << true;
        QTest::newRow("check box: empty label, still shifted")
            << "Sí/No"
            << "" << false << "" << QRect(115, 0, 0, 0) << "" << false << true;
        QTest::newRow("LF line ends") << "Texto"
                                      << "Left=10\nTop=20" << false << "" << QRect(125, 20, 0, 0)
                                      << "Etiqueta:" << false << true;
        // "Left " with a blank is not the key Left, so the default position holds.
        QTest::newRow("blank before =") << "Texto"
                                        << "Left =10" << false << "" << QRect(115, 0, 0, 0) << "Etiqueta:" << false
                                        << true;
        // A Left that is not an integer is ignored while Top=20 still applies.
        QTest::newRow("not an integer") << "Texto"
                                        << "Left=diez,Top=20" << false << "" << QRect(115, 20, 0, 0)
                                        << "Etiqueta:" << false << true;
        QTest::newRow("size") << "Texto"
                              << "ShowLabel=1,Width=150,Height=40" << false << "" << QRect(0, 0, 150, 40) << "-"
                              << false << true;
        QTest::newRow("existing tab") << "Texto"
                                      << "Tab=Datos generales" << false << "Datos generales" << QRect(115, 0, 0, 0)
                                      << "Etiqueta:" << false << true;
        QTest::newRow("new tab") << "Texto"
                                 << "Tab=Otros" << false << "Otros" << QRect(115, 0, 0, 0) << "Etiqueta:" << false
                                 << true;
        // Left=5 inside PanelExtra gives 5 + 115 = 120.
        QTest::newRow("parent") << "Texto"
                                << "Parent=PanelExtra,Left=5" << false << "#PanelExtra" << QRect(120, 0, 0, 0)
                                << "Etiqueta:" << false << true;
        QTest::newRow("unknown parent stays in its tab")
            << "Texto"
            << "Parent=Nada" << false << "" << QRect(115, 0, 0, 0) << "Etiqueta:" << false << true;
        QTest::newRow("Visible hides the control, not the label")
            << "Texto"
            << "Visible=True" << false << "" << QRect(115, 0, 0, 0) << "Etiqueta:" << true << true;
        QTest::newRow("disabled") << "Texto"
                                  << "" << true << "" << QRect(115, 0, 0, 0) << "Etiqueta:" << false << false;
        // The 300 x 200 here is PanelExtra's size; the test also checks that the control follows a
        // resize.
        QTest::newRow("alClient fills the parent") << "Texto"
                                                   << "ShowLabel=1,Align=alClient,Parent=PanelExtra" << false
                                                   << "#PanelExtra" << QRect(0, 0, 300, 200) << "-" << false << true;
        // Only "alClient" fills; "Client" leaves the given Width and Height in place.
        QTest::newRow("Client is ignored") << "Texto"
                                           << "ShowLabel=1,Align=Client,Width=50,Height=20" << false << ""
                                           << QRect(0, 0, 50, 20) << "-" << false << true;
        QTest::newRow("memo is 200 wide")
            << "Memo"
            << "ShowLabel=1" << false << "" << QRect(0, 0, 200, 0) << "-" << false << true;
    }
    void placementKeys()
    {
        QFETCH(QString, tipo);
        QFETCH(QString, propiedades);
        QFETCH(bool, deshabilitado);
        QFETCH(QString, parent);
        QFETCH(QRect, geometry);
        QFETCH(QString, label);
        QFETCH(bool, hidden);
        QFETCH(bool, enabled);
        RecordFixture f;
        f.define(QStringLiteral("Campo"), tipo, QString(), propiedades, deshabilitado);
        TQDBFormPrueba *form = f.build();
        QWidget *control = f.component(QStringLiteral("TCampo"));
        QVERIFY(control);
        // Adding a tab for the control does not change the tab that is shown first.
        QCOMPARE(form->TabControl->currentIndex(), 0);
        if (parent.startsWith(QLatin1Char('#'))) {
            QCOMPARE(control->parentWidget()->objectName(), parent.mid(1));
        } else {
            // Without a "#" parent, the control's parent widget must itself be a page of
            // TabControl, and that page's text is compared.
            const int tab = form->TabControl->indexOf(control->parentWidget());
            QVERIFY(tab >= 0);
            QCOMPARE(form->TabControl->tabText(tab), parent);
        }
        QCOMPARE(control->pos(), geometry.topLeft());
        if (geometry.width() > 0)
            QCOMPARE(control->width(), geometry.width());
        if (geometry.height() > 0)
            QCOMPARE(control->height(), geometry.height());
        QCOMPARE(control->isHidden(), hidden);
        QCOMPARE(control->isEnabled(), enabled);
        // The label is looked for among the direct children of the control's own parent, so a
        // label on another page would not count.
        const QList<TLabel *> labels
            = control->parentWidget()->findChildren<TLabel *>(QString(), Qt::FindDirectChildrenOnly);
        if (label == QLatin1String("-")) {
            QVERIFY(labels.isEmpty());
        } else {
            QCOMPARE(labels.size(), 1);
            QCOMPARE(labels.first()->text(), label);
            // The label keeps the fixed offset from the control: 115 to the left and 5 lower.
            QCOMPARE(labels.first()->pos(), QPoint(control->x() - 115, control->y() + 5));
            QVERIFY(!labels.first()->isHidden());
        }
        // Only the alClient row expects a width of 300, so only it checks that the control tracks
        // PanelExtra when the panel is resized after show.
        if (geometry.width() == 300) {
            // Filling follows the parent's size.
            form->show();
            f.component(QStringLiteral("PanelExtra"))->resize(320, 210);
            QCOMPARE(control->size(), QSize(320, 210));
        }
    }

    // The control starts at (10, 10, 100, 30) in PanelExtra. PanelExtra then grows by 50 in each
    // direction (from the 300 x 200 seen in placementKeys to 350 x 250), and the row gives the
    // geometry expected after that.
    void anchors_data()
    {
        QTest::addColumn<QString>("propiedades");
        QTest::addColumn<QRect>("after");
        QTest::newRow("left and right stretch") << "\"Anchors=akLeft,akRight\"" << QRect(10, 10, 150, 30);
        // Without quotes the comma splits the value, so only "Anchors=Right" is read: the control
        // moves right by 50 and keeps its width.
        QTest::newRow("unquoted comma keeps the first") << "Anchors=Right,Left" << QRect(60, 10, 100, 30);
        QTest::newRow("top and bottom") << "Anchors=TopBottom" << QRect(10, 10, 100, 80);
    }
    void anchors()
    {
        QFETCH(QString, propiedades);
        QFETCH(QRect, after);
        RecordFixture f;
        // The trailing comma makes each row's anchors text a separate entry after the fixed
        // placement keys.
        f.define(QStringLiteral("Campo"), QStringLiteral("Texto"), QString(),
            QStringLiteral("ShowLabel=1,Parent=PanelExtra,Left=10,Top=10,Width=100,Height=30,") + propiedades);
        // The window is shown before the resize, so the anchors act on a laid-out panel.
        f.build()->show();
        QWidget *control = f.component(QStringLiteral("TCampo"));
        f.component(QStringLiteral("PanelExtra"))->resize(350, 250);
        QCOMPARE(control->geometry(), after);
    }

    // The control each "Tipo" and form of "Valores" builds, and the components named after it.
    void controlForEveryTipo_data()
    {
        // Each row gives one definition's Tipo and Valores, the class name expected for TCampo,
        // and the extra components expected by name.
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("valores");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QStringList>("named");
        QTest::newRow("text") << "Texto"
                              << ""
                              << "TwwEdit" << QStringList{};
        QTest::newRow("pick list") << "Texto"
                                   << "Uno\r\nDos"
                                   << "TwwComboEdit" << QStringList{};
        // Only "SELECT" in upper case makes a lookup; a lower-case statement is read as list
        // lines.
        QTest::newRow("lower-case SQL is a pick list") << "Texto"
                                                       << "select Nombre from L"
                                                       << "TwwComboEdit" << QStringList{};
        QTest::newRow("SQL lookup") << "Texto"
                                    << "SELECT ID, Nombre FROM L"
                                    << "TwwLookupComboEdit" << QStringList{"TCampoQ"};
        // A column named XML also makes a client dataset, TCampoQCDS, next to the query TCampoQ.
        QTest::newRow("XML lookup") << "Texto"
                                    << "SELECT '' AS XML, ID, Nombre FROM L"
                                    << "TwwLookupComboEdit" << QStringList{"TCampoQ", "TCampoQCDS"};
        QTest::newRow("number") << "Número"
                                << "qMoney"
                                << "TwwEdit" << QStringList{};
        QTest::newRow("date") << "Fecha"
                              << ""
                              << "TwwCalendarEdit" << QStringList{};
        QTest::newRow("yes/no") << "Sí/No"
                                << ""
                                << "TwwCheckbox" << QStringList{};
        QTest::newRow("link") << "Enlace"
                              << ""
                              << "TwwEdit" << QStringList{};
        QTest::newRow("image") << "Imagen"
                               << ""
                               << "TwwEdit" << QStringList{};
        QTest::newRow("memo") << "Memo"
                              << ""
                              << "TMemo" << QStringList{};
        QTest::newRow("sub-table") << "Memo" << SubTableTemplate << "TwwDataGrid" << QStringList{"TCampoCDS"};
        QTest::newRow("signature") << "Firma"
                                   << ""
                                   << "TSignaturePad" << QStringList{"TCampoImg"};
        // An unknown Tipo builds no TCampo; the empty class name matches the empty string used for
        // a missing control.
        QTest::newRow("unknown word") << "Texto largo"
                                      << ""
                                      << "" << QStringList{};
    }
    void controlForEveryTipo()
    {
        QFETCH(QString, tipo);
        QFETCH(QString, valores);
        QFETCH(QString, className);
        QFETCH(QStringList, named);
        RecordFixture f;
        f.define(QStringLiteral("Campo"), tipo, valores, QString());
        f.build();
        QObject *control = TForm::FindComponent(f.form, QStringLiteral("TCampo"));
        // A missing control compares as an empty class name, which lets the unknown-type row use
        // the same check.
        QCOMPARE(control ? QString::fromLatin1(control->metaObject()->className()) : QString(), className);
        for (const QString &name : std::as_const(named))
            QVERIFY2(TForm::FindComponent(f.form, name), qPrintable(name));
        // The pick list's items must equal the builder's own split of Valores into lines.
        if (className == QLatin1String("TwwComboEdit"))
            QCOMPARE(qobject_cast<TwwComboEdit *>(control)->Items(), RelatedComponentsBuilder::lines(valores));
    }

    // A lookup stores the key and shows the shown column; a second definition of the field is skipped.
    void sqlLookupShowsTheShownColumn()
    {
        // The second definition of Campo is refused with one message, and the lookup from the
        // first stays in place.
        RecordFixture f;
        f.define(QStringLiteral("Campo"), QStringLiteral("Texto"), QStringLiteral("SELECT ID, Nombre FROM L"),
            QStringLiteral("Width=250"));
        f.define(QStringLiteral("Campo"), QStringLiteral("Texto"), QString(), QString());
        f.build();
        QCOMPARE(f.messages().size(), 1);
        QVERIFY2(f.messages().first().contains(QLatin1String("Ya existe un componente llamado TCampo")),
            qPrintable(f.messages().first()));
        auto *combo = f.component<TwwLookupComboEdit>(QStringLiteral("TCampo"));
        QVERIFY(combo);
        QCOMPARE(combo->LookupField(), QStringLiteral("ID"));
        QCOMPARE(combo->ShownField(), QStringLiteral("Nombre"));
        QCOMPARE(combo->DropDownColumns().first().Width, 250);
        QCOMPARE(combo->width(), 250);
        // Storing key "2" makes the combo show "Dos", the Nombre of that row in L.
        f.row.Edit();
        f.row.FieldByName(QStringLiteral("Campo"))->setAsString(QStringLiteral("2"));
        QCOMPARE(combo->text(), QStringLiteral("Dos"));
    }

    // A lookup statement comes with the definition: one that would write or attach a file is refused and
    // does nothing.
    void lookupStatementsOnlyRead_data()
    {
        // Each statement carries "SELECT " and " FROM " only inside a string or comment, yet must
        // still be refused.
        QTest::addColumn<QString>("valores");
        QTest::newRow("delete") << "DELETE FROM L WHERE 'SELECT ' <> ' FROM '";
        // "{file}" is replaced by a path in a temporary folder, so a run that attached the
        // database would leave a file there.
        QTest::newRow("attach") << "ATTACH DATABASE '{file}' AS otra -- SELECT  FROM ";
        QTest::newRow("as XML") << "DELETE FROM L WHERE 'SELECT ' <> ' FROM ' -- AS XML";
    }
    void lookupStatementsOnlyRead()
    {
        QFETCH(QString, valores);
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("nuevo.db"));
        RecordFixture f;
        // replace changes the fetched copy in place, so the definition stores the statement with
        // the real path.
        f.define(QStringLiteral("Campo"), QStringLiteral("Texto"), valores.replace(QLatin1String("{file}"), file), QString());
        f.build();
        // One message, no control, no file created and both rows of L still present prove that the
        // statement was refused without running.
        QCOMPARE(f.messages().size(), 1);
        QVERIFY(!f.component(QStringLiteral("TCampo")));
        QVERIFY(!QFileInfo::exists(file));
        QCOMPARE(f.count("L"), 2);
    }

    // A definition that cannot be built is skipped whole, with one message naming it and saying why; the
    // definitions before and after it are built.
    void faultyDefinitionIsSkipped_data()
    {
        // Each row makes a middle definition that fails, and gives the text its message must
        // contain.
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("valores");
        QTest::addColumn<QString>("propiedades");
        QTest::addColumn<QString>("reason");
        // A template that is valid except for a width param whose value is not an integer.
        QString badWidth = SubTableTemplate;
        badWidth.replace(QLatin1String("<PARAMS>"), QLatin1String("<PARAMS><PARAM Name=\"brevaneArticuloWidth\" Value=\"ancho\"/>"));
        QTest::newRow("lookup over a missing table") << "Falta" << "Texto" << "SELECT ID, Nombre FROM NOEXISTE" << ""
                                                     << "su consulta de «Valores» no se puede abrir (No existe la tabla NOEXISTE)";
        // The field "Antes" is already defined by the first definition, so this one is the
        // duplicate that gets skipped.
        QTest::newRow("a second definition of a field") << "Antes" << "Fecha" << "" << ""
                                                        << "Ya existe un componente llamado TAntes";
        QTest::newRow("unreadable sub-table template") << "Falta" << "Memo" << "<?xml version=\"1.0\"?><DATAPACKET>" << ""
                                                       << "no es un paquete de datos XML válido";
        QTest::newRow("sub-table width not a number") << "Falta" << "Memo" << badWidth << ""
                                                      << "'ancho' no es un valor entero válido";
        QTest::newRow("signature colour not a number") << "Falta" << "Firma" << "" << "Color=rojo"
                                                       << "'rojo' no es un valor entero válido";
        QTest::newRow("signature pen not a number") << "Falta" << "Firma" << "" << "Pen=grueso"
                                                    << "'grueso' no es un número válido";
        // A field name with a blank gives an invalid component name.
        QTest::newRow("not a component name") << "Mi campo" << "Texto" << "" << ""
                                              << "«TMi campo» no es un nombre de componente válido";
    }
    void faultyDefinitionIsSkipped()
    {
        QFETCH(QString, campo);
        QFETCH(QString, tipo);
        QFETCH(QString, valores);
        QFETCH(QString, propiedades);
        QFETCH(QString, reason);
        RecordFixture f;
        // The definitions before and after the faulty one are plain text edits, so they build in
        // every row.
        f.define(QStringLiteral("Antes"), QStringLiteral("Texto"), QString(), QString());
        // "Tab=Solo," comes first, so the faulty definition would also ask for a tab of its own.
        f.define(campo, tipo, valores, QStringLiteral("Tab=Solo,") + propiedades);
        f.define(QStringLiteral("Despues"), QStringLiteral("Texto"), QString(), QString());
        TQDBFormPrueba *form = f.build();
        // The first definition of Antes survives as a text edit even in the row that redefines it
        // as a date.
        QVERIFY(qobject_cast<TwwEdit *>(f.component(QStringLiteral("TAntes"))));
        QVERIFY(f.component(QStringLiteral("TDespues")));
        // Nothing of the skipped definition stays: no control, query, dataset, toolbar donor, nor its tab.
        for (const char *suffix : {"", "Q", "CDS", "Img"})
            QVERIFY(!f.component<QObject>(QStringLiteral("TFalta") + QLatin1String(suffix)));
        // A sub-table adds a TQFormHelpers with its navigator toolbar; none may remain from the
        // skipped definition.
        QVERIFY(form->findChildren<TQFormHelpers *>().isEmpty());
        QCOMPARE(form->TabControl->count(), 2);
        QCOMPARE(form->TabControl->currentIndex(), 0);
        QCOMPARE(f.messages().size(), 1);
        const QString message = f.messages().first();
        // The message starts with the field, the table and the label in «», and then gives the
        // reason.
        QVERIFY2(message.startsWith(QStringLiteral("El campo %1 de T («Etiqueta») no se ha podido crear").arg(campo)),
            qPrintable(message));
        QVERIFY2(message.contains(reason), qPrintable(message));
    }

    // Definitions are built in the order they were made (newer row keys sort first), whatever order the
    // local table holds them in.
    void definitionsInTheOrderTheyWereMade()
    {
        // Keys are inserted out of order. Newer definitions have smaller keys, so the order they
        // were made in is 8000, 7999, 7998, and the tabs must follow that order after the default
        // tab.
        RecordFixture f;
        f.defineWithKey(QStringLiteral("7998"), QStringLiteral("Tres"), QStringLiteral("Texto"), QString(), QStringLiteral("Tab=Tres"));
        f.defineWithKey(QStringLiteral("8000"), QStringLiteral("Uno"), QStringLiteral("Texto"), QString(), QStringLiteral("Tab=Uno"));
        f.defineWithKey(QStringLiteral("7999"), QStringLiteral("Dos"), QStringLiteral("Texto"), QString(), QStringLiteral("Tab=Dos"));
        TQDBFormPrueba *form = f.build();
        QStringList tabs;
        for (int i = 0; i < form->TabControl->count(); ++i)
            tabs << form->TabControl->tabText(i);
        QCOMPARE(tabs, (QStringList{QStringLiteral("Datos generales"), QStringLiteral("Uno"), QStringLiteral("Dos"),
                           QStringLiteral("Tres")}));
    }

    // A type the builder does not know builds nothing, and still sizes the window; the last size given wins.
    void unknownTypeSizesTheWindow()
    {
        // Texto largo builds nothing and reports nothing, yet its FormHeight and FormWidth still
        // apply. Its FormWidth=500 replaces the 600 from the earlier definition.
        RecordFixture f;
        f.define(QStringLiteral("Campo"), QStringLiteral("Texto"), QString(), QStringLiteral("FormWidth=600"));
        f.define(QStringLiteral("Largo"), QStringLiteral("Texto largo"), QString(),
            QStringLiteral("FormHeight=300,FormWidth=500"));
        TQDBFormPrueba *form = f.build();
        QVERIFY(!f.component(QStringLiteral("TLargo")));
        QCOMPARE(form->size(), QSize(500, 300));
        QVERIFY(f.messages().isEmpty());
    }

    // An XML lookup whose statement gives only the packet keeps the definition's field as key and shown field.
    void xmlLookupOfThePacketAlone()
    {
        RecordFixture f;
        // The statement's only column is XML, so there is no key or shown column to take from it.
        f.define(QStringLiteral("Campo"), QStringLiteral("Texto"), QStringLiteral("SELECT Nombre AS XML FROM L"), QString());
        f.build();
        auto *combo = f.component<TwwLookupComboEdit>(QStringLiteral("TCampo"));
        QVERIFY(combo);
        QCOMPARE(combo->LookupField(), QStringLiteral("Campo"));
        QCOMPARE(combo->ShownField(), QStringLiteral("Campo"));
        QVERIFY(f.messages().isEmpty());
    }

    // A sub-table shows the template's titles and visibility, and its rows travel in the memo field.
    void subTableRowsInTheMemo()
    {
        RecordFixture f;
        f.define(QStringLiteral("Lineas"), QStringLiteral("Memo"), SubTableTemplate, QString());
        TQDBFormPrueba *form = f.build();
        auto *grid = f.component<TwwDataGrid>(QStringLiteral("TLineas"));
        QVERIFY(grid);
        // The title comes from the template's param, not from the field name Articulo.
        QCOMPARE(grid->Columns(0)->Title(), QStringLiteral("Artículo"));
        QVERIFY(!grid->ColumnByFieldName(QStringLiteral("Oculto"))->Visible());
        // The param names used for titles and visibility must not leak into the grid's hint.
        QVERIFY(!grid->Hint().contains(QLatin1String("brevane")));
        QCOMPARE(grid->HelpKeyword(), QStringLiteral("Lineas"));
        auto *rows = f.component<TClientDataSet>(QStringLiteral("TLineasCDS"));
        // The navigator toolbar must sit inside the grid's parent, so its actions work on the
        // sub-table's rows.
        auto *helpers = form->findChild<TQFormHelpers *>();
        QVERIFY(helpers && grid->parentWidget()->isAncestorOf(helpers->ToolBarNav));

        // The tag is set before show, as in the tests that use 2 for modify and 3 for delete.
        form->setTag(1);
        form->show();
        QCOMPARE(rows->RecordCount(), 0);
        // The row is inserted and posted through the navigator's actions, the way the toolbar
        // would do it.
        helpers->LiveBindingsBindNavigateInsert1->trigger();
        rows->FieldByName(QStringLiteral("Articulo"))->setAsString(QStringLiteral("Pan"));
        rows->FieldByName(QStringLiteral("Cantidad"))->setAsFloat(2);
        helpers->LiveBindingsBindNavigatePost1->trigger();
        // With true, the sub-table's rows are written into the Lineas memo as a data packet.
        form->NoDBAwareComponents(form, true);
        const QString stored = f.row.FieldByName(QStringLiteral("Lineas"))->AsString();
        QVERIFY(stored.contains(QLatin1String("Articulo=\"Pan\"")));

        // Emptying the rows first proves that the reload below brings them back from the memo.
        rows->EmptyDataSet();
        // With false, the rows are loaded from the memo into TLineasCDS.
        form->NoDBAwareComponents(form, false);
        QCOMPARE(rows->RecordCount(), 1);
        QCOMPARE(rows->FieldByName(QStringLiteral("Articulo"))->AsString(), QStringLiteral("Pan"));
        // Without rows the memo is empty, not an empty packet.
        rows->Delete();
        form->NoDBAwareComponents(form, true);
        QCOMPARE(f.row.FieldByName(QStringLiteral("Lineas"))->AsString(), QString());
    }

    // Stored rows that cannot be read open as an empty sub-table with a message and stay as they are
    // unless the user changes the sub-table.
    void damagedSubTable_data()
    {
        QTest::addColumn<bool>("userAddsRow");
        QTest::newRow("left alone") << false;
        QTest::newRow("changed by the user") << true;
    }
    // The memo holds a truncated packet before show, so loading it must fail.
    void damagedSubTable()
    {
        QFETCH(bool, userAddsRow);
        RecordFixture f;
        f.define(QStringLiteral("Lineas"), QStringLiteral("Memo"), SubTableTemplate, QString());
        TQDBFormPrueba *form = f.build();
        const QString damaged = QStringLiteral("<DATAPACKET><ROWDATA><ROW Articulo=\"Pan");
        f.row.Edit();
        f.row.FieldByName(QStringLiteral("Lineas"))->setAsString(damaged);
        form->setTag(2);
        form->show();
        auto *rows = f.component<TClientDataSet>(QStringLiteral("TLineasCDS"));
        // Loading fails, yet the fields from the template stay in place, with no rows and one
        // message.
        QCOMPARE(rows->RecordCount(), 0);
        QCOMPARE(rows->FieldCount(), 3);
        QCOMPARE(f.messages().size(), 1);
        if (userAddsRow) {
            rows->Append();
            rows->FieldByName(QStringLiteral("Articulo"))->setAsString(QStringLiteral("Sal"));
            rows->Post();
        }
        // Closing writes the sub-table back. The damaged text is kept unless the user added a row,
        // in which case the new rows replace it.
        form->close();
        const QString stored = f.row.FieldByName(QStringLiteral("Lineas"))->AsString();
        QCOMPARE(stored == damaged, !userAddsRow);
        QCOMPARE(stored.contains(QLatin1String("Sal")), userAddsRow);
    }

    // Signing stores a 300 x 100 PNG shown in place of the pad; "Eliminar" clears it; a stored value that
    // is no image shows an empty picture.
    void signature()
    {
        RecordFixture f;
        f.define(QStringLiteral("Firma"), QStringLiteral("Firma"), QString(),
            QStringLiteral("Tab=Datos generales,Color=255"));
        TQDBFormPrueba *form = f.build();
        auto *pad = f.component<TSignaturePad>(QStringLiteral("TFirma"));
        auto *picture = f.component<TImageControl>(QStringLiteral("TFirmaImg"));
        QCOMPARE(pad->PenColor(), QColor(255, 0, 0, 255));
        form->setTag(1);
        form->show();
        // The window must be exposed before mouse events reach the pad.
        QVERIFY(QTest::qWaitForWindowExposed(form));
        QVERIFY(!pad->isHidden());
        QVERIFY(picture->isHidden());

        f.row.Edit();
        // One stroke from (10, 10) to (200, 80); the Leave event sent after it is what stores the
        // signature.
        QTest::mousePress(pad, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseMove(pad, QPoint(200, 80));
        QTest::mouseRelease(pad, Qt::LeftButton, {}, QPoint(200, 80));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(pad, &leave);
        QImage stored;
        // The stored bytes must decode as a PNG of 300 x 100, whatever the pad's own size is.
        QVERIFY(stored.loadFromData(f.row.FieldByName(QStringLiteral("Firma"))->AsBytes(), "PNG"));
        QCOMPARE(stored.size(), QSize(300, 100));
        // Once a signature is stored, the picture takes the place of the pad.
        QVERIFY(pad->isHidden());
        QVERIFY(!picture->isHidden());

        // The only button in the pad's parent, "Eliminar", clears the field and shows the pad
        // again.
        QTest::mouseClick(pad->parentWidget()->findChild<TButton *>(), Qt::LeftButton);
        QVERIFY(f.row.FieldByName(QStringLiteral("Firma"))->IsNull());
        QVERIFY(!pad->isHidden());

        // Bytes that are not an image leave an empty bitmap, but the picture stays visible.
        f.row.FieldByName(QStringLiteral("Firma"))->setAsBytes("no es una imagen");
        QVERIFY(picture->Bitmap().isNull());
        QVERIFY(!picture->isHidden());
        f.row.FieldByName(QStringLiteral("Firma"))->setAsBytes(png(30, 10));
        QCOMPARE(picture->Bitmap().size(), QSize(30, 10));
    }

    // Columns from the field definitions: their control kinds and formats, and lookup texts in the cells.
    void fieldColumnsOfAGrid()
    {
        RecordFixture f;
        f.define(QStringLiteral("Campo"), QStringLiteral("Texto"), QStringLiteral("SELECT ID, Nombre FROM L"),
            QStringLiteral("Width=90\r\nIndex=0"));
        f.define(QStringLiteral("Lista"), QStringLiteral("Texto"), QStringLiteral("Alta\r\nBaja"), QString());
        f.define(QStringLiteral("Activo"), QStringLiteral("Sí/No"), QString(), QString());
        f.define(QStringLiteral("Dia"), QStringLiteral("Fecha"), QString(), QString());
        f.define(QStringLiteral("Importe"), QStringLiteral("Número"), QStringLiteral("qMoney"), QString());
        f.define(QStringLiteral("Nota"), QStringLiteral("Memo"), QString(), QString());
        // Built without definitions, so the only columns are the ones added to this grid.
        TQDBFormPrueba *form = f.build(false);
        auto *grid = new TwwDataGrid(form);
        grid->setObjectName(QStringLiteral("wwDataGridExtra"));
        // The grid already has a Lineas column, so six definitions make seven columns.
        grid->AddColumn(QStringLiteral("Lineas"));
        TDataSource source;
        source.setDataSet(&f.row);
        grid->setDataSource(&source);
        f.row.Edit();
        // The stored key "2" must appear as "Dos" in the lookup column's cell.
        f.row.FieldByName(QStringLiteral("Campo"))->setAsString(QStringLiteral("2"));
        f.row.Post();
        // Adds one column per definition of "T", with the kind and format its Tipo and Valores
        // call for.
        form->AddFieldsToGrid(grid, QStringLiteral("T"));

        QCOMPARE(grid->ColumnCount(), 7);
        TwwColumn *lookup = grid->Columns(0);
        QCOMPARE(lookup->FieldName(), QStringLiteral("Campo"));
        QCOMPARE(lookup->objectName(), QStringLiteral("TCampo"));
        QCOMPARE(lookup->Title(), QStringLiteral("Etiqueta"));
        QCOMPARE(lookup->Width(), 90);
        QCOMPARE(lookup->ControlType(), TwwColumn::gdctLookupCombo);
        QCOMPARE(grid->ColumnByFieldName(QStringLiteral("Lista"))->PickList(), QStringList({"Alta", "Baja"}));
        QCOMPARE(grid->ColumnByFieldName(QStringLiteral("Activo"))->ControlType(), TwwColumn::gdctCheckbox);
        QCOMPARE(grid->ColumnByFieldName(QStringLiteral("Dia"))->ControlType(), TwwColumn::gdctDateTime);
        QCOMPARE(grid->ColumnByFieldName(QStringLiteral("Importe"))->DisplayFormat(), QStringLiteral("qMoney"));
        QCOMPARE(grid->ColumnByFieldName(QStringLiteral("Nota"))->ControlType(), TwwColumn::gdctMemo);

        form->show();
        // Cell (0, 0) is the lookup column after the move, and it shows the Nombre, not the key.
        QCOMPARE(grid->model()->index(0, 0).data().toString(), QStringLiteral("Dos"));
    }

    // Each change of an image field's address shows it in a new browser; an empty one shows "blank.html".
    void imageFieldShowsItsAddress()
    {
        RecordFixture f;
        f.define(QStringLiteral("Campo"), QStringLiteral("Imagen"), QString(), QStringLiteral("Tab=Datos generales"));
        f.build()->show();
        auto *edit = f.component<TwwEdit>(QStringLiteral("TCampo"));
        QCOMPARE(edit->placeholderText(), QStringLiteral("Etiqueta"));
        // A QPointer reveals when the first browser is deleted.
        QPointer<TWebBrowser> first = TagObject::get<TWebBrowser>(edit);
        QVERIFY(first);
        f.row.Edit();
        f.row.FieldByName(QStringLiteral("Campo"))->setAsString(QStringLiteral("file:///tmp/foto.png"));
        // A change of the field's value replaces the browser tagged to the edit instead of reusing
        // it.
        auto *shown = TagObject::get<TWebBrowser>(edit);
        QVERIFY(shown != first);
        QCOMPARE(shown->url(), QUrl(QStringLiteral("file:///tmp/foto.png")));
        // The new browser is tagged back to its edit.
        QCOMPARE(TagObject::get(shown), edit);
        // The old browser is gone only after events are processed, so the test waits for it.
        QTRY_VERIFY(first.isNull());
        f.row.FieldByName(QStringLiteral("Campo"))->Clear();
        QVERIFY(TagObject::get<TWebBrowser>(edit)->url().toString().endsWith(QLatin1String("/blank.html")));
    }

    // A typed address is shown when the typing stops or the edit is left, not at every key.
    void typedImageAddressShownWhenTypingStops()
    {
        RecordFixture f;
        f.define(QStringLiteral("Campo"), QStringLiteral("Imagen"), QString(), QStringLiteral("Tab=Datos generales"));
        TQDBFormPrueba *form = f.build();
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
        auto *edit = f.component<TwwEdit>(QStringLiteral("TCampo"));
        const auto shown = [edit] { return TagObject::get<TWebBrowser>(edit); };
        const QString address = QStringLiteral("file:///tmp/imagenes/de/prueba/foto.png");
        QPointer<TWebBrowser> before = shown();
        edit->setFocus();
        // Typing alone does not replace the browser at each key.
        QTest::keyClicks(edit, address);
        QCOMPARE(shown(), before.data());
        // After typing stops, the browser shows the typed address, once the wait is over.
        QTRY_COMPARE(shown()->url(), QUrl(address));

        before = shown();
        // One more key; the browser stays the same right after it.
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(shown(), before.data());
        // Leaving the edit shows the address at once, without waiting, so the shorter address is
        // checked straight away.
        form->DBEditCuenta->setFocus();
        QCOMPARE(shown()->url(), QUrl(address.chopped(1)));
    }

    // A deletion disables the data controls; the buttons with a modal result stay usable.
    void deleteModeDisablesControls_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("delete") << 3;
        QTest::newRow("modify") << 2;
    }
    void deleteModeDisablesControls()
    {
        QFETCH(int, mode);
        RecordFixture f;
        // The definition is marked as disabled, so the grid's enabled state in modify mode comes
        // from the window's mode, as the checks below expect.
        f.define(QStringLiteral("Lineas"), QStringLiteral("Memo"), SubTableTemplate, QString(), true);
        TQDBFormPrueba *form = f.build();
        form->setTag(mode);
        form->show();
        // Mode 3 is delete; only that mode disables the data controls.
        const bool enabled = mode != 3;
        QCOMPARE(form->wwEditDescripcion->isEnabled(), enabled);
        QCOMPARE(f.component(QStringLiteral("TLineas"))->isEnabled(), enabled);
        QCOMPARE(form->PanelExtra->isEnabled(), enabled);
        // Accept and Cancel stay usable in either mode, so a deletion can still be confirmed or
        // dropped.
        QVERIFY(form->ButtonAceptar->isEnabled());
        QVERIFY(form->ButtonCancelar->isEnabled());
    }

    // Enter moves on; "." is "," in an edit with a display format.
    void keys()
    {
        RecordFixture f;
        TQDBFormPrueba *form = f.build();
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form));
        form->DBEditCuenta->setFocus();
        // Return moves the focus from DBEditCuenta to wwEditDescripcion.
        QTest::keyClick(form->DBEditCuenta, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), form->wwEditDescripcion);
        // Once a display format is set, a typed "." is entered as ",".
        form->wwEditDescripcion->setDisplayFormat(QStringLiteral("0.00"));
        QTest::keyClicks(form->wwEditDescripcion, QStringLiteral("1.5"));
        QCOMPARE(form->wwEditDescripcion->text(), QStringLiteral("1,5"));
        // F2 belongs to the window's ActionLayout, which does nothing.
        const QSignalSpy layout(form->ActionLayout, &QAction::triggered);
        QTest::keyClick(form->wwEditDescripcion, Qt::Key_F2);
        // F2 fires the action once, and neither the text nor the window changes.
        QCOMPARE(layout.size(), 1);
        QCOMPARE(form->wwEditDescripcion->text(), QStringLiteral("1,5"));
        QVERIFY(form->isVisible());
    }
};

// Creates the application QTest needs and runs every private slot of TestRecordWindow.
QTEST_MAIN(TestRecordWindow)
#include "tst_recordwindow.moc"

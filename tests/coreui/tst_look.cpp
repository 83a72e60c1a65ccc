#include "DataModuleFixture.h"
#include "DataModuleWidgets.h"
#include "LookedWindow.h"
#include "TDateEdit.h"
#include "TFDConnection.h"
#include "TFDTable.h"
#include "TImageList.h"
#include "TRectangle.h"
#include "TSearchEditButton.h"
#include "TSpeedButton.h"
#include "TTabControl.h"
#include "TTimeEdit.h"
#include "TwwCalendarEdit.h"
#include "TwwCheckbox.h"
#include "TwwComboEdit.h"
#include "TwwDataGrid.h"
#include "TwwEdit.h"
#include "TwwLookupComboEdit.h"

#include <QBuffer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// Stand-ins for windows of the application: they hand over the parts they are given by name.
class TQDBFormList : public QWidget, public LookedWindow {
    Q_OBJECT
public:
    // Each part is looked up by object name among all descendants; a part that is not there is
    // passed on as null.
    Header lookHeader() override
    {
        return {findChild<QLabel *>(QStringLiteral("UniImageLogo")), findChild<TRectangle *>(QStringLiteral("ImageFondo")),
                findChild<QWidget *>(QStringLiteral("UniPanelLogo")), findChild<QLabel *>(QStringLiteral("LabelInfo"))};
    }
};
// Exposes the tab control and the background label only by name, so mainWindowBackground and
// imageListsOnScaledScreens control what the look finds by naming their children.
class MainWindow : public QWidget, public LookedWindow {
    Q_OBJECT
public:
    TTabControl *lookTabs() override { return findChild<TTabControl *>(QStringLiteral("TabControlContainer")); }
    QLabel *lookBackground() override { return findChild<QLabel *>(QStringLiteral("ImagenFondo")); }
};
// Adds nothing; listWindowHeader uses it to show that a class derived from a list window still
// gets the header.
class TQDBFormListDiario : public TQDBFormList {
    Q_OBJECT
};
// A window that carries its own OnKeyDown, so a test can give the window a key handler or leave it
// empty.
class KeyedWindow : public QWidget, public TKeyDownSource {
    Q_OBJECT
};
// Its only role is to differ in class from TwwDataGrid: the test expects the look to leave its
// column formats and key handler alone.
class DerivedGrid : public TwwDataGrid {
    Q_OBJECT
};
// Unlike DerivedGrid, this edit still gets the window's handler and loses EditWithDisplayFormat,
// but its upper-case "QMONEY" format is not resolved.
class DerivedEdit : public TwwEdit {
    Q_OBJECT
};

namespace {
// A do-nothing handler put on each control before SetMainConfig, so a test can tell whether it was
// replaced by the window's handler, cleared, or left in place.
const TKeyDownEvent StaleHandler = [](QObject *, int &, QChar &, Qt::KeyboardModifiers) {};

// Encodes a solid picture as PNG bytes, so a BLOB setting holds a picture that decodes and whose
// size can be checked afterwards.
QByteArray png(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Pops every override cursor and counts them, so checking the depth also empties the cursor stack
// for the steps that follow.
int overrideCursorDepth()
{
    int depth = 0;
    for (; QGuiApplication::overrideCursor(); ++depth)
        QGuiApplication::restoreOverrideCursor();
    return depth;
}

// The parent takes ownership, so nothing made here is deleted by hand; an empty name is fine for
// controls the look finds by type.
template <typename T>
T *make(QWidget *parent, const QString &name = QString())
{
    auto *widget = new T;
    widget->setParent(parent);
    widget->setObjectName(name);
    return widget;
}
}

// A data module whose settings row is a local CONFIGURACION table with the look's columns.
class LookFixture {
public:
    // Every look column starts null in row '1'. The three format strings are set here so tests can
    // compare resolved formats with them.
    LookFixture()
    {
        m_fixture->FDConnectionLocal->ExecSQL(QStringLiteral(
            "CREATE TABLE CONFIGURACION(RowKey NVARCHAR(255) PRIMARY KEY, ImagenFondo BLOB, ImagenCabecera BLOB,"
            " ColorCabeceraA FLOAT, ColorCabeceraB FLOAT, ImagenFondoHeight FLOAT, FuenteCabeceraColor FLOAT,"
            " FuenteCabeceraName NVARCHAR(255), FuenteCabeceraSize FLOAT, FuenteCabeceraBold FLOAT,"
            " FuenteCabeceraLeft FLOAT, FuenteCabeceraTop FLOAT)"));
        m_fixture->FDConnectionLocal->ExecSQL(QStringLiteral("INSERT INTO CONFIGURACION(RowKey) VALUES ('1')"));
        m_fixture->Configuracion->setTableName(QStringLiteral("CONFIGURACION"));
        m_fixture->Configuracion->Open();
        m_fixture->sMoneyFormat = QStringLiteral("#,##0.00 €;;\"\"");
        m_fixture->sMoneyTotalFormat = QStringLiteral("#,##0. €;;\"\"");
        m_fixture->sPercent2d = QStringLiteral("#0.## %;;\"\"");
    }

    // Lets tests reach the module's members as f->Member.
    TDataModuleMain *operator->() const { return m_fixture.module(); }

    // Each value is posted at once, so SetMainConfig reads it back from the open table.
    void set(const QString &column, const QVariant &value)
    {
        m_fixture->Configuracion->Edit();
        m_fixture->Configuracion->FieldByName(column)->setValue(value);
        m_fixture->Configuracion->Post();
    }

private:
    // Declared before m_fixture, so the directory exists when the fixture is built from its path
    // and is removed only after the fixture is destroyed.
    QTemporaryDir m_data;
    DataModuleFixture m_fixture{m_data.path()};
};

class TestLook : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Runs once, before any test function.
        DataModuleWidgets::Register();
    }

    // A stored color keeps red in the low byte and blue in the third. For example, 0x00336699
    // becomes 0xFF996633, and the float 65280.0 equals 0xFF00, which is green. A null value gives
    // opaque black.
    void storedColor_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<quint32>("shown");
        QTest::newRow("red") << QVariant(0x0000FF) << quint32(0xFFFF0000u);
        QTest::newRow("red, green and blue swap") << QVariant(0x00336699) << quint32(0xFF996633u);
        QTest::newRow("from a float column") << QVariant(65280.0) << quint32(0xFF00FF00u);
        QTest::newRow("null is opaque black") << QVariant() << quint32(0xFF000000u);
        QTest::newRow("top byte 01 gives alpha 00") << QVariant(0x010000FF) << quint32(0x00FF0000u);
    }
    void storedColor()
    {
        QFETCH(QVariant, stored);
        QFETCH(quint32, shown);
        QCOMPARE(TDataModuleMain::StoredColorToAlphaColor(stored), shown);
    }

    // Within one busy period a second call pushes no second cursor, so the depth stays 1. While
    // bLoading stays set, further calls push nothing. Only after qOnIdle has cleared bLoading does
    // the next call push a WaitCursor. The last qOnIdle ends that period.
    void busyCursor()
    {
        LookFixture f;
        f->qLoadMask(QStringLiteral("Cargando"), true);
        f->qLoadMask(QString(), true);
        QVERIFY(f->bLoading);
        QCOMPARE(overrideCursorDepth(), 1);

        f->qOnIdle();
        f->qLoadMask(QString(), true);
        f->qLoadMask(QString(), false);
        QVERIFY(!QGuiApplication::overrideCursor());
        QVERIFY(f->bLoading);
        f->qLoadMask(QString(), true);
        QVERIFY(!QGuiApplication::overrideCursor());

        f->qOnIdle();
        QVERIFY(!f->bLoading);
        f->qLoadMask(QString(), true);
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        f->qOnIdle();
    }

    // qOnIdle is never called here. Running the event loop for 20 ms must be enough to end the
    // busy period and remove the cursor.
    void idleEndsBusyPeriod()
    {
        LookFixture f;
        f->qLoadMask(QStringLiteral("Procesando..."), true);
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
        QVERIFY(!f->bLoading);
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    // Each list must be a direct child of the module, with the given number of images and square
    // images of the given side.
    void imageLists_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("size");
        QTest::newRow("main 32") << "cxImageListMain32x32" << 18 << 32;
        QTest::newRow("main 64") << "cxImageListMain64x64" << 18 << 64;
        QTest::newRow("nav 32") << "cxImageListNav32x32" << 12 << 32;
        QTest::newRow("nav 64") << "cxImageListNav64x64" << 12 << 64;
        QTest::newRow("buttons 16") << "cxImageListButtons16x16" << 15 << 16;
        QTest::newRow("buttons 32") << "cxImageListButtons32x32" << 15 << 32;
        QTest::newRow("preview 32") << "cxImageListPreview32x32" << 10 << 32;
        QTest::newRow("preview 64") << "cxImageListPreview64x64" << 10 << 64;
    }
    void imageLists()
    {
        QFETCH(QString, name);
        QFETCH(int, count);
        QFETCH(int, size);
        LookFixture f;
        const auto *list = f->findChild<TImageList *>(name, Qt::FindDirectChildrenOnly);
        QVERIFY(list);
        QCOMPARE(list->Count(), count);
        QCOMPARE(list->size(), QSize(size, size));
    }

    // Runs the same checks with and without a window-level key handler, because the controls'
    // handlers must follow the window's.
    void controlsGetTheWindowsKeyHandlerAndFormats_data()
    {
        QTest::addColumn<bool>("windowHandler");
        QTest::newRow("window with a key handler") << true;
        QTest::newRow("window without one") << false;
    }
    void controlsGetTheWindowsKeyHandlerAndFormats()
    {
        QFETCH(bool, windowHandler);
        LookFixture f;
        KeyedWindow window;
        int windowKeys = 0;
        if (windowHandler)
            window.OnKeyDown = [&windowKeys](QObject *, int &, QChar &, Qt::KeyboardModifiers) { ++windowKeys; };
        auto *panel = make<QWidget>(&window);
        auto *grid = make<TwwDataGrid>(panel);
        // Traced results: "qMoney" becomes sMoneyFormat, but lower-case "qmoney" is unchanged. An
        // empty DateTime format becomes "dd/mm/yyyy". "qMoneyTotal" on a DateTime column still
        // becomes sMoneyTotalFormat. An empty non-DateTime format stays empty.
        const QStringList columnFormats = {"qMoney", "qmoney", "", "qMoneyTotal", "", "qPercent2d"};
        const QList<TwwColumn::TwwGridControlType> kinds = {TwwColumn::gdctNone, TwwColumn::gdctNone,
                                                            TwwColumn::gdctDateTime, TwwColumn::gdctDateTime,
                                                            TwwColumn::gdctNone, TwwColumn::gdctNone};
        for (int i = 0; i < columnFormats.size(); ++i) {
            TwwColumn *column = grid->AddColumn(QStringLiteral("C%1").arg(i));
            column->setDisplayFormat(columnFormats.at(i));
            column->setControlType(kinds.at(i));
        }
        auto *derivedGrid = make<DerivedGrid>(panel);
        derivedGrid->AddColumn(QStringLiteral("C"))->setDisplayFormat(QStringLiteral("qMoney"));
        auto *totalEdit = make<TwwEdit>(panel);
        totalEdit->setDisplayFormat(QStringLiteral("qMoneyTotal"));
        auto *plainEdit = make<TwwEdit>(&window);
        auto *upperEdit = make<DerivedEdit>(&window);
        upperEdit->setDisplayFormat(QStringLiteral("QMONEY"));
        auto *calendar = make<TwwCalendarEdit>(&window);
        calendar->setDisplayFormat(QStringLiteral("yyyy"));
        auto *combo = make<TwwComboEdit>(&window);
        combo->setItems({QStringLiteral("Uno"), QStringLiteral("Dos")});
        // Set to 1 only so the reset to -1 after SetMainConfig can be seen.
        combo->setItemIndex(1);
        auto *lookup = make<TwwLookupComboEdit>(&window);
        auto *check = make<TwwCheckbox>(&window);
        auto *dateEdit = make<TDateEdit>(&window);
        auto *timeEdit = make<TTimeEdit>(&window);
        auto *otherWindow = make<QWidget>(&window);
        // The Window flag makes this a separate top-level window, although it stays a child
        // object, so the look must skip its edit.
        otherWindow->setWindowFlag(Qt::Window);
        auto *otherEdit = make<TwwEdit>(otherWindow);
        otherEdit->setDisplayFormat(QStringLiteral("qMoney"));

        // Grid, edits, combos, checkbox and date and time edits, placed at any depth under the
        // window, are the controls expected to take the window's handler.
        const QList<TKeyDownSource *> wired = {grid, totalEdit, plainEdit, upperEdit, calendar, combo,
                                                lookup, check, dateEdit, timeEdit};
        // derivedGrid and otherEdit also get the stale handler, so the checks below can show it
        // was left in place.
        for (TKeyDownSource *control : wired + QList<TKeyDownSource *>{derivedGrid, otherEdit})
            control->OnKeyDown = StaleHandler;

        f->SetMainConfig(&window);

        for (TKeyDownSource *control : wired) {
            // A handler is present exactly when the window has one; without one, the stale handler
            // is cleared rather than kept.
            QCOMPARE(bool(control->OnKeyDown), windowHandler);
            if (control->OnKeyDown) {
                int key = Qt::Key_A;
                QChar keyChar(u'a');
                // Calling each handler and counting the calls shows it is the window's handler,
                // not the do-nothing one.
                control->OnKeyDown(nullptr, key, keyChar, Qt::NoModifier);
            }
        }
        QCOMPARE(windowKeys, windowHandler ? int(wired.size()) : 0);

        const QStringList gridFormats = {f->sMoneyFormat, "qmoney", "dd/mm/yyyy", f->sMoneyTotalFormat, "",
                                         f->sPercent2d};
        for (int i = 0; i < gridFormats.size(); ++i)
            QCOMPARE(grid->Columns(i)->DisplayFormat(), gridFormats.at(i));
        QCOMPARE(totalEdit->DisplayFormat(), f->sMoneyTotalFormat);
        QCOMPARE(upperEdit->DisplayFormat(), QStringLiteral("QMONEY"));
        QCOMPARE(calendar->DisplayFormat(), QStringLiteral("dd/mm/yyyy"));
        // None of these edits keeps EditWithDisplayFormat once the look has run.
        for (const TwwCustomEdit *edit : QList<TwwCustomEdit *>{totalEdit, plainEdit, upperEdit, calendar, combo})
            QVERIFY(!edit->EditWithDisplayFormat());
        QCOMPARE(combo->ItemIndex(), -1);

        // A derived grid is no TwwDataGrid for the look; another window's controls are not the window's.
        QCOMPARE(derivedGrid->Columns(0)->DisplayFormat(), QStringLiteral("qMoney"));
        QVERIFY(derivedGrid->OnKeyDown);
        QCOMPARE(otherEdit->DisplayFormat(), QStringLiteral("qMoney"));
        QVERIFY(otherEdit->EditWithDisplayFormat());
    }

    // Lookup handlers go only to combos with a TagString and to search buttons with Text; empty
    // ones get none.
    void lookupHandlersOnlyWhereTheTextsAre()
    {
        LookFixture f;
        QWidget window;
        auto *lookup = make<TwwComboEdit>(&window);
        lookup->setTagString(QStringLiteral("Table=Remitentes,KeyFrom=Nombre"));
        auto *plainCombo = make<TwwComboEdit>(&window);
        // The button is built with its edit as the constructor argument, not through make, so it
        // has no object name.
        auto *search = new TSearchEditButton(make<TwwEdit>(&window));
        search->setText(QStringLiteral("Function=SeleccionarRemitente,Field=ID_REMITENTES"));
        auto *plainButton = new TSearchEditButton(make<TwwEdit>(&window));

        f->SetMainConfig(&window);

        QVERIFY(lookup->OnTyping && lookup->OnDropDown && lookup->OnClosePopup);
        QVERIFY(!plainCombo->OnTyping && !plainCombo->OnDropDown && !plainCombo->OnClosePopup);
        QVERIFY(search->OnClick);
        QVERIFY(!plainButton->OnClick);
    }

    void listWindowHeader_data()
    {
        QTest::addColumn<QString>("windowClass");
        QTest::addColumn<bool>("picture");
        QTest::addColumn<bool>("applied");
        // A plain QWidget offers no header, so no value may change for it; list windows get the
        // header with or without a picture.
        QTest::newRow("list window") << "TQDBFormList" << true << true;
        QTest::newRow("derived list window") << "TQDBFormListDiario" << true << true;
        QTest::newRow("list window without picture") << "TQDBFormList" << false << true;
        QTest::newRow("other window") << "QWidget" << true << false;
    }
    void listWindowHeader()
    {
        QFETCH(QString, windowClass);
        QFETCH(bool, picture);
        QFETCH(bool, applied);
        LookFixture f;
        if (picture)
            f.set(QStringLiteral("ImagenCabecera"), png(40, 10));
        // 0x0000FF shows as red. ColorCabeceraB stays null, so the gradient stops at black, as in
        // the null row of storedColor.
        f.set(QStringLiteral("ColorCabeceraA"), 0x0000FF);
        f.set(QStringLiteral("ImagenFondoHeight"), 80);
        f.set(QStringLiteral("FuenteCabeceraColor"), 0x00FF00);
        f.set(QStringLiteral("FuenteCabeceraName"), QStringLiteral("Serif"));
        f.set(QStringLiteral("FuenteCabeceraSize"), 18);
        // -1 is stored for the bold flag and is expected to give a bold label.
        f.set(QStringLiteral("FuenteCabeceraBold"), -1);
        f.set(QStringLiteral("FuenteCabeceraLeft"), 12);
        f.set(QStringLiteral("FuenteCabeceraTop"), 7);
        // The window is picked by class name, and the unique_ptr deletes it together with every
        // child made below.
        std::unique_ptr<QWidget> window(windowClass == QLatin1String("TQDBFormList")     ? new TQDBFormList
                                        : windowClass == QLatin1String("TQDBFormListDiario") ? new TQDBFormListDiario
                                                                                             : new QWidget);
        auto *panel = make<QWidget>(window.get(), QStringLiteral("UniPanelLogo"));
        auto *header = make<TRectangle>(panel, QStringLiteral("ImageFondo"));
        auto *logo = make<QLabel>(panel, QStringLiteral("UniImageLogo"));
        // Hidden first, so becoming visible shows that the picture was applied.
        logo->hide();
        auto *label = make<QLabel>(panel, QStringLiteral("LabelInfo"));

        f->SetMainConfig(window.get());

        QCOMPARE(!logo->isHidden(), applied && picture);
        QCOMPARE(logo->width() == 40, applied && picture);
        QCOMPARE(header->GradientStartColor() == QColor(255, 0, 0), applied);
        QCOMPARE(header->GradientStopColor() == QColor(0, 0, 0), applied);
        QCOMPARE(panel->height() == 80, applied);
        QCOMPARE(label->palette().color(QPalette::WindowText) == QColor(0, 255, 0), applied);
        QCOMPARE(label->font().family() == QLatin1String("Serif"), applied);
        QCOMPARE(label->font().pixelSize() == 18, applied);
        QCOMPARE(label->font().bold(), applied);
        QCOMPARE(label->pos() == QPoint(12, 7), applied);
        // With no picture the logo is expected to collapse to zero width.
        if (applied && !picture)
            QCOMPARE(logo->width(), 0);
    }

    // CORTA lacks most look columns. SetMainConfig throws DataError, yet the gradient color (255
    // is red) is already applied, while the edit's EditWithDisplayFormat is still untouched.
    void missingSettingsColumnStopsTheLook()
    {
        LookFixture f;
        f->FDConnectionLocal->ExecSQL(QStringLiteral("CREATE TABLE CORTA(RowKey NVARCHAR(255), ImagenCabecera BLOB,"
                                                     " ColorCabeceraA FLOAT)"));
        f->FDConnectionLocal->ExecSQL(QStringLiteral("INSERT INTO CORTA VALUES ('1', NULL, 255)"));
        f->Configuracion->Close();
        f->Configuracion->setTableName(QStringLiteral("CORTA"));
        f->Configuracion->Open();
        TQDBFormList window;
        auto *panel = make<QWidget>(&window, QStringLiteral("UniPanelLogo"));
        auto *header = make<TRectangle>(panel, QStringLiteral("ImageFondo"));
        make<QLabel>(panel, QStringLiteral("UniImageLogo"));
        make<QLabel>(panel, QStringLiteral("LabelInfo"));
        auto *edit = make<TwwEdit>(&window);
        QVERIFY_THROWS_EXCEPTION(DataError, f->SetMainConfig(&window));
        QCOMPARE(header->GradientStartColor(), QColor(255, 0, 0));
        QVERIFY(edit->EditWithDisplayFormat());
    }

    // The background is applied only when the window is MainForm. A null value or an empty byte
    // array later leaves the earlier picture in place.
    void mainWindowBackground()
    {
        LookFixture f;
        MainWindow window;
        auto *background = make<QLabel>(&window, QStringLiteral("ImagenFondo"));
        background->hide();
        f.set(QStringLiteral("ImagenFondo"), png(30, 20));

        // MainForm is not yet this window, so the picture is not applied.
        f->SetMainConfig(&window);
        QVERIFY(background->pixmap().isNull());

        MainForm = &window;
        f->SetMainConfig(&window);
        QCOMPARE(background->pixmap().size(), QSize(30, 20));
        QVERIFY(!background->isHidden());

        f.set(QStringLiteral("ImagenFondo"), QVariant());
        f->SetMainConfig(&window);
        // A removed picture comes back from the cloud as no bytes.
        f.set(QStringLiteral("ImagenFondo"), QByteArray(""));
        f->SetMainConfig(&window);
        // Reset before the window goes out of scope, so MainForm does not point at a destroyed
        // widget in later tests.
        MainForm = nullptr;
        QCOMPARE(background->pixmap().size(), QSize(30, 20));
    }

    // Bytes that do not decode as a picture must make qBlob2Canvas throw std::runtime_error.
    void blobThatIsNoImage()
    {
        LookFixture f;
        f.set(QStringLiteral("ImagenFondo"), QByteArray("no soy una imagen"));
        QLabel label;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 f->qBlob2Canvas(f->Configuracion->FieldByName(QStringLiteral("ImagenFondo")), &label));
    }

    // Screen scales are fixed when the application starts: the scaled case runs in a child process.
    void imageListsOnScaledScreens_data()
    {
        QTest::addColumn<qreal>("scale");
        QTest::newRow("unscaled") << 1.0;
        QTest::newRow("scaled") << 1.25;
    }
    // A process whose scale differs from the row's scale reruns only this row (function:tag) in a
    // child with QT_SCALE_FACTOR set. The child's output becomes the failure message, and it has
    // 60 s to finish. The process with the matching scale runs the checks itself.
    void imageListsOnScaledScreens()
    {
        QFETCH(qreal, scale);
        if (!qFuzzyCompare(TDataModuleMain::GetScreenScale(), scale)) {
            QProcess child;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
            child.setProcessEnvironment(environment);
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("imageListsOnScaledScreens:") + QLatin1String(QTest::currentDataTag())});
            QVERIFY(child.waitForFinished(60000));
            QVERIFY2(child.exitCode() == 0, child.readAllStandardOutput().constData());
            return;
        }
        LookFixture f;
        MainWindow window;
        const QList<TImageList *> small = {f->cxImageListNav32x32, f->cxImageListMain32x32,
                                           f->cxImageListPreview32x32, f->cxImageListButtons16x16};
        const QList<TImageList *> large = {f->cxImageListNav64x64, f->cxImageListMain64x64,
                                           f->cxImageListPreview64x64, f->cxImageListButtons32x32};
        TImageList other(QStringLiteral("Otra"), 32, {TGlyph::Plus}, nullptr);
        QList<TSpeedButton *> buttons;
        // The buttons are made in the order small, large, other, and the index checks below depend
        // on that order.
        for (TImageList *list : small + large + QList<TImageList *>{&other}) {
            buttons << make<TSpeedButton>(&window);
            buttons.last()->setImages(list);
        }
        auto *tabs = make<TTabControl>(&window, QStringLiteral("TabControlContainer"));
        tabs->setImages(f->cxImageListButtons16x16);
        MainForm = &window;
        f->SetMainConfig(&window);
        MainForm = nullptr;
        // On a scaled screen each small list is swapped for its large partner. Large lists and the
        // foreign list stay as they are, and so do the tabs when unscaled.
        QCOMPARE(tabs->Images(), scale > 1 ? f->cxImageListButtons32x32 : f->cxImageListButtons16x16);
        for (int i = 0; i < small.size(); ++i)
            QCOMPARE(buttons.at(i)->Images(), scale > 1 ? large.at(i) : small.at(i));
        for (int i = 0; i < large.size(); ++i)
            QCOMPARE(buttons.at(small.size() + i)->Images(), large.at(i));
        QCOMPARE(buttons.last()->Images(), &other);
    }
};

// Generates main(), which builds the application object the widgets need and runs every slot
// above.
QTEST_MAIN(TestLook)
#include "tst_look.moc"

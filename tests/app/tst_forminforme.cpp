/*
 * Tests the report parameter window against a temporary local database. initTestCase creates the
 * INFORMES, REMITENTES and IDIOMAS tables, registers the window classes and installs the window
 * set. Each test then writes parameter lines for a report through the fixture and builds the
 * window from them. build() constructs the window with delete-on-close off, so the returned
 * unique_ptr stays its only owner, and item() and value() read back the built controls and the
 * parameter dataset. The fixture and directory live for the whole run, so a test that adds
 * REMITENTES rows deletes them again, because other tests count or list those rows.
 */
#include "DataModuleFixture.h"
#include "DataModuleWidgets.h"
#include "FieldProperties.h"
#include "FondaliaWindows.h"
#include "Main.h"
#include "MemoryCredentialStore.h"
#include "ShownWindow.h"
#include "TClientDataSet.h"
#include "TFDConnection.h"
#include "TField.h"
#include "TFormRegistry.h"
#include "THtPanel.h"
#include "TwwCalendarEdit.h"
#include "TwwCheckbox.h"
#include "TwwComboEdit.h"
#include "TwwLookupComboEdit.h"
#include "TwwRecordViewItem.h"
#include "TwwRecordViewPanel.h"
#include "UnitFormInforme.h"
#include "UnitFormPreview.h"

#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The report parameter window, built from parameter rows of a local "INFORMES" table.
class TestFormInforme : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_data;
    std::unique_ptr<DataModuleFixture> m_module;

    // Parameter lines are stored as the local report named after the report plus ".txt", while
    // BuildForm is given only the bare report name.
    void setParameters(const QString &report, const QString &lines)
    {
        m_module->setLocalReport(report + QStringLiteral(".txt"), lines);
    }

    // A built window; the caller owns it.
    std::unique_ptr<TQFormInforme> build(const QString &lines, const QString &defaults = QString())
    {
        // Every window built here uses report "99", so a test's own lines are written just before
        // the window reads them.
        setParameters(QStringLiteral("99"), lines);
        auto window = std::make_unique<TQFormInforme>();
        // Closing must not delete the window, because the unique_ptr deletes it when it goes out
        // of scope.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->BuildForm(QStringLiteral("99"), defaults);
        return window;
    }

    // Linear search by FieldName that returns null when nothing matches; callers that chain
    // ->Control() rely on the field existing.
    static TwwRecordViewItem *item(TQFormInforme *window, const QString &field)
    {
        for (TwwRecordViewItem *candidate : window->wwRecordViewPanel->Items()) {
            if (candidate->FieldName == field)
                return candidate;
        }
        return nullptr;
    }

    static QVariant value(TQFormInforme *window, const QString &field)
    {
        return window->ClientDataSetParams->FieldByName(field)->Value();
    }


private slots:
    void initTestCase()
    {
        // Widget classes are registered before the fixture and before any window is built.
        DataModuleWidgets::Register();
        m_data = std::make_unique<QTemporaryDir>();
        m_module = std::make_unique<DataModuleFixture>(m_data->path());
        // REMITENTES starts with exactly two rows, which refusedDefinitions checks are still there
        // after each refused build.
        TFDConnection *db = (*m_module)->FDConnectionLocal;
        db->ExecSQL(QStringLiteral(
            "CREATE TABLE INFORMES(PartitionKey NVARCHAR(255), RowKey NVARCHAR(255), Timestamp DATETIME, Nombre NVARCHAR(255),"
            " Idioma NVARCHAR(255), Informe MEMO, PRIMARY KEY(RowKey));"
            "CREATE TABLE REMITENTES(RowKey NVARCHAR(255), ID_REMITENTES NVARCHAR(255), Nombre NVARCHAR(255), PRIMARY KEY(RowKey));"
            "INSERT INTO REMITENTES VALUES ('r1', 'R1', 'Mercado'), ('r2', 'R2', 'Farmacia');"
            "CREATE TABLE IDIOMAS(Codigo NVARCHAR(10), Nombre NVARCHAR(50));"
            "INSERT INTO IDIOMAS VALUES ('ES', 'Español'), ('EN', 'Inglés')"));
        (*m_module)->sID_IDIOMAS = QStringLiteral("ES");
        // Both window classes are registered by type before the main form or the parameter window
        // asks for them.
        TFormRegistry::RegisterClass<TFormPreview>();
        TFormRegistry::RegisterClass<TQFormInforme>();
        ApplicationWindows::Install(std::make_unique<FondaliaWindows>());
    }

    void cleanupTestCase()
    {
        // The fixture is destroyed before the directory whose path it was given is removed.
        m_module.reset();
        m_data.reset();
    }

    void buildsOneControlPerLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("controlClass");
        QTest::addColumn<QVariant>("initial");
        // A "dd/mm" default takes the current year; for example "01/03" becomes 1 March of this
        // year at midnight.
        const int year = QDate::currentDate().year();
        QTest::newRow("pick list starts on its first entry") << "Nombre=Letra,Tipo=Texto,Etiqueta=Letra,Valores=a;b;c"
                                                           << "TwwComboEdit" << QVariant(QStringLiteral("a"));
        QTest::newRow("a default replaces the first entry") << "Nombre=Letra,Tipo=Texto,Etiqueta=Letra,Valores=a;b;c,Valor=b"
                                                          << "TwwComboEdit" << QVariant(QStringLiteral("b"));
        QTest::newRow("date default of this year") << "Nombre=Desde,Tipo=Fecha,Etiqueta=Desde,Valor=01/03" << "TwwCalendarEdit"
                                                   << QVariant(QDateTime(QDate(year, 3, 1), QTime(0, 0)));
        QTest::newRow("yes or no") << "Nombre=Todo,Tipo=Sí/No,Etiqueta=Todo,Valor=True" << "TwwCheckbox" << QVariant(true);
        // An unquoted comma ends the item, so Valor is only "hola" and " mundo" is left as a
        // separate item.
        QTest::newRow("plain text") << "Nombre=Nota,Tipo=Texto,Etiqueta=Nota,Valor=hola, mundo" << "TwwEdit"
                                    << QVariant(QStringLiteral("hola"));
        // A quoted item keeps its comma, and doubled quotes become single ones, giving hola,
        // "mundo".
        QTest::newRow("quoted text with a comma") << "Nombre=Nota,Tipo=Texto,Etiqueta=Nota,\"Valor=hola, \"\"mundo\"\"\"" << "TwwEdit"
                                                  << QVariant(QStringLiteral("hola, \"mundo\""));
        // A lower-case "select" list stays a semicolon pick list, unlike the upper-case SELECT row
        // below, which becomes a lookup.
        QTest::newRow("select in lower case is a pick list") << "Nombre=Q,Tipo=Texto,Etiqueta=Q,Valores=select 1;select 2"
                                                             << "TwwComboEdit" << QVariant(QStringLiteral("select 1"));
        QTest::newRow("SQL lookup") << "Nombre=Remitente,Tipo=Texto,Etiqueta=Remitente,\"Valores=SELECT ID_REMITENTES, Nombre FROM REMITENTES\""
                                    << "TwwLookupComboEdit" << QVariant();
        // An invalid initial value means the test checks that no value field exists at all.
        QTest::newRow("unknown type has no value field") << "Nombre=Otro,Tipo=Número,Etiqueta=Otro" << "TwwEdit" << QVariant();
    }
    void buildsOneControlPerLine()
    {
        QFETCH(QString, line);
        QFETCH(QString, controlClass);
        QFETCH(QVariant, initial);
        // Takes the parameter's name from the same line, so each row only has to give the line
        // itself.
        const QString name = FieldProperties(line, FieldProperties::LineBreaks::CrLf).value(QStringLiteral("Nombre"));
        // A second parameter, "Fin", is appended, so each window holds two parameters.
        auto window = build(line + QStringLiteral("\nNombre=Fin,Tipo=Texto,Etiqueta=Fin\n"));
        // Two parameters and the layout's line break.
        QCOMPARE(window->height(), 25 * 3 + 90);
        // The window's own wwRecordViewPanelField comes before the parameter items.
        QCOMPARE(window->wwRecordViewPanel->Items().first(), window->wwRecordViewPanelField);
        TwwRecordViewItem *built = item(window.get(), name);
        QVERIFY(built);
        QCOMPARE(QString::fromLatin1(built->Control()->metaObject()->className()), controlClass);
        // Every parameter gets a "<name>LABEL" field, even when it has no value field.
        QVERIFY(window->ClientDataSetParams->FindField(name + QStringLiteral("LABEL")));
        // A lookup with no default has an empty value but still has its field, so only the other
        // controls are checked for a missing field.
        if (initial.isValid())
            QCOMPARE(value(window.get(), name), initial);
        else if (controlClass != QLatin1String("TwwLookupComboEdit"))
            QVERIFY(!window->ClientDataSetParams->FindField(name));
    }

    // Each row must make BuildForm throw.
    void refusedDefinitions_data()
    {
        QTest::addColumn<QString>("lines");
        QTest::newRow("no parameter row") << QString();
        // "31/02" has the dd/mm shape but no such calendar day.
        QTest::newRow("date out of the calendar") << "Nombre=D,Tipo=Fecha,Etiqueta=D,Valor=31/02";
        // Day and month must have two digits each.
        QTest::newRow("date not dd/mm") << "Nombre=D,Tipo=Fecha,Etiqueta=D,Valor=1/3";
        QTest::newRow("default for a type without a field") << "Nombre=X,Tipo=Número,Etiqueta=X,Valor=3";
        // A statement that writes is refused even though it contains a SELECT.
        QTest::newRow("lookup statement that writes") << "Nombre=X,Tipo=Texto,Etiqueta=X,Valores=DELETE FROM REMITENTES WHERE 1 IN (SELECT 1)";
        // The trailing "-- SELECT" puts the word SELECT after a comment marker, and {file} is
        // replaced below.
        QTest::newRow("lookup statement that attaches a file")
            << "Nombre=X,Tipo=Texto,Etiqueta=X,Valores=ATTACH DATABASE '{file}' AS otra -- SELECT ";
    }
    void refusedDefinitions()
    {
        QFETCH(QString, lines);
        const QString file = m_data->filePath(QStringLiteral("nuevo.db"));
        lines.replace(QLatin1String("{file}"), file);
        // The empty row removes every INFORMES row, so report "99" has no parameter row at all.
        if (lines.isEmpty())
            (*m_module)->FDConnectionLocal->ExecSQL(QStringLiteral("DELETE FROM INFORMES"));
        else
            setParameters(QStringLiteral("99"), lines);
        // Delete-on-close is off because the window lives on the stack.
        TQFormInforme window;
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        bool refused = false;
        try {
            window.BuildForm(QStringLiteral("99"), QString());
        } catch (const std::exception &) {
            refused = true;
        }
        QVERIFY(refused);
        // Refusal must leave no side effects: no attached file is created and REMITENTES keeps
        // both rows.
        QVERIFY(!QFile::exists(file));
        QCOMPARE((*m_module)->FDConnectionLocal->ExecSQLScalar(QStringLiteral("SELECT COUNT(*) FROM REMITENTES")).toInt(), 2);
    }

    void lookupShowsTheSecondColumnAndStoresTheFirst_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        // With the default "L=R2", the first column is stored and the second ("Farmacia") is
        // shown.
        QTest::newRow("two columns") << "SELECT ID_REMITENTES, Nombre FROM REMITENTES" << "R2" << "Farmacia";
        // With a single column, the same value is both stored and shown.
        QTest::newRow("one column") << "SELECT Nombre FROM REMITENTES" << "Farmacia" << "Farmacia";
        // {sID_IDIOMAS} takes the module's language code, "ES" from initTestCase, so the row shown
        // is "Español".
        QTest::newRow("language code") << "SELECT Codigo, Nombre FROM IDIOMAS WHERE Codigo = '{sID_IDIOMAS}'" << "ES" << "Español";
    }
    void lookupShowsTheSecondColumnAndStoresTheFirst()
    {
        QFETCH(QString, sql);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        // Valores is quoted because the SQL contains commas that would otherwise split the line.
        auto window = build(QStringLiteral("Nombre=L,Tipo=Texto,Etiqueta=Elija,\"Valores=%1\"").arg(sql),
                            QStringLiteral("L=%1").arg(stored));
        window->show();
        auto *combo = qobject_cast<TwwLookupComboEdit *>(item(window.get(), QStringLiteral("L"))->Control());
        QVERIFY(combo);
        QCOMPARE(combo->text(), shown);
        // Pressing OK writes both the stored value and its shown text into the LABEL field.
        window->ButtonOk->click();
        QCOMPARE(value(window.get(), QStringLiteral("L")).toString(), stored);
        QCOMPARE(value(window.get(), QStringLiteral("LLABEL")).toString(), shown);
    }

    // The drop-down shows the names in a column as wide as the panel, so that they read on one line.
    void lookupListAsWideAsThePanel()
    {
        (*m_module)->FDConnectionLocal->ExecSQL(QStringLiteral(
            "INSERT INTO REMITENTES VALUES ('r3', 'R3', 'Mercado central de abastos de la ciudad de Lugo')"));
        auto window = build(QStringLiteral("Nombre=L,Tipo=Texto,Etiqueta=Elija,\"Valores=SELECT ID_REMITENTES, Nombre FROM REMITENTES\""));
        window->show();
        auto *combo = qobject_cast<TwwLookupComboEdit *>(item(window.get(), QStringLiteral("L"))->Control());
        QVERIFY(combo);
        // Dropping down the lookup opens a QTableView child that lists the rows.
        combo->DropDown();
        auto *list = combo->findChild<QTableView *>();
        QVERIFY(list && list->isVisible());
        // Column 1 is the shown name column. After the checks, the added row is deleted so
        // REMITENTES has its two rows again.
        const int shown = 1;
        QCOMPARE(list->columnWidth(shown), window->wwRecordViewPanel->width());
        QVERIFY(list->columnWidth(shown) > list->fontMetrics().horizontalAdvance(QStringLiteral("Mercado central de abastos de la ciudad de Lugo")));
        (*m_module)->FDConnectionLocal->ExecSQL(QStringLiteral("DELETE FROM REMITENTES WHERE RowKey = 'r3'"));
    }

    void verFillsTheLabelsAndOpensTheReport()
    {
        // The HTML template reads the parameter dataset, so the preview text shows what OK wrote.
        m_module->setLocalReport(QStringLiteral("99.html"), QStringLiteral("<p><%= ClientDataSetParams.Letra %>|<%= "
                                                                           "ClientDataSetParams.LetraLABEL %>|<%= "
                                                                           "ClientDataSetParams.DesdeLABEL %></p>"));
        // A default-values item may name a label field; "Ver" writes the labels again.
        auto window = build(QStringLiteral("Nombre=Letra,Tipo=Texto,Etiqueta=Letra,Valores=a;b;c\nNombre=Desde,Tipo=Fecha,Etiqueta=Desde,Valor=05/01"),
                            QStringLiteral("LetraLABEL=antes,desde="));
        // A default can set a LABEL field directly, and that value holds until OK rewrites it.
        QCOMPARE(value(window.get(), QStringLiteral("LetraLABEL")).toString(), QStringLiteral("antes"));
        window->show();
        auto *combo = qobject_cast<TwwComboEdit *>(item(window.get(), QStringLiteral("Letra"))->Control());
        combo->setFocus();
        combo->DropDown();
        auto *list = combo->findChild<QListWidget *>();
        QVERIFY(list && list->isVisible());
        // Clicks the third entry, index 2, which is "c".
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
        QVERIFY(!combo->DroppedDown());
        window->ButtonOk->setFocus();
        window->ButtonOk->click();
        QCOMPARE(value(window.get(), QStringLiteral("Letra")).toString(), QStringLiteral("c"));
        // For a pick list the label holds the chosen index as text: "c" is at index 2 of a;b;c.
        QCOMPARE(value(window.get(), QStringLiteral("LetraLABEL")).toString(), QStringLiteral("2"));
        // The date label is 5 January of this year, from the "05/01" default, written as
        // dd/MM/yyyy.
        const QString day = QDate(QDate::currentDate().year(), 1, 5).toString(QStringLiteral("dd/MM/yyyy"));
        QCOMPARE(value(window.get(), QStringLiteral("DesdeLABEL")).toString(), day);

        TFormPreview *preview = ShownWindow<TFormPreview>();
        QVERIFY(preview);
        // The template's three placeholders become the value, the index and the date, giving for
        // example "<p>c|2|05/01/YYYY</p>" with this year.
        QCOMPARE(preview->HtPanelReport->HTML(), QStringLiteral("<p>c|2|%1</p>").arg(day));
        // The report goes with the window whose parameters it shows.
        QPointer<TFormPreview> guarded(preview);
        // QTRY_VERIFY allows time for the preview to be destroyed after its parameter window is
        // deleted.
        window.reset();
        QTRY_VERIFY(guarded.isNull());
    }

    void mainWindowOpensTheParameterWindow()
    {
        // Loads report 30's parameter lines from the seed files under the source directory named
        // by FONDALIA_SOURCE_DIR.
        QFile seeded(qEnvironmentVariable("FONDALIA_SOURCE_DIR") + QStringLiteral("/seed/informes/30.txt"));
        QVERIFY(seeded.open(QIODevice::ReadOnly));
        setParameters(QStringLiteral("30"), QString::fromUtf8(seeded.readAll()));
        TMainForm form(std::make_unique<MemoryCredentialStore>());
        // The main form opens the window through the action's report, and QFormInforme points to
        // it afterwards.
        form.ShowFormReport(form.ActionInformeDiario, QStringLiteral("30"), QString());
        QVERIFY(QFormInforme);
        QPointer<TQFormInforme> window = QFormInforme.data();
        QCOMPARE(window->windowTitle(), QStringLiteral("Informe del diario"));
        QCOMPARE(window->parentWidget(), &form);
        QVERIFY(window->isVisible());
        // Four parameters and the layout's line break.
        QCOMPARE(window->wwRecordViewPanel->Items().size(), 5);
        // Four parameter rows and the line break give 25 * 5 + 90 = 215 pixels.
        QCOMPARE(window->height(), 25 * 5 + 90);
        // Unlike the windows built by this test, the one the main form opens is destroyed when
        // closed, so the QPointer becomes null.
        window->close();
        QTRY_VERIFY(window.isNull());

        // A report without a parameter row shows its error and leaves no window.
        bool refused = false;
        try {
            // Report "77" has no parameter row, so ShowFormReport throws.
            form.ShowFormReport(form.ActionInformeGrafico, QStringLiteral("77"), QString());
        } catch (const std::exception &) {
            refused = true;
        }
        QVERIFY(refused);
        // The failed opening leaves no parameter window among the form's children.
        QVERIFY(form.findChildren<TQFormInforme *>().isEmpty());
    }

    // Enter in a control moves on to the next one, as Tab does; on a button it presses that button, so that
    // Enter after the last parameter reaches "Ver" and runs it.
    void enterMovesOnAndPressesButtons()
    {
        // The template shows parameter A, so the preview proves that the typed text reached the
        // dataset.
        m_module->setLocalReport(QStringLiteral("99.html"), QStringLiteral("<p><%= ClientDataSetParams.A %></p>"));
        auto window = build(QStringLiteral("Nombre=A,Tipo=Texto,Etiqueta=A\nNombre=B,Tipo=Texto,Etiqueta=B"));
        window->show();
        window->activateWindow();
        // Key events are sent only after the window is active, so focus moves really happen.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QWidget *first = item(window.get(), QStringLiteral("A"))->Control();
        QWidget *second = item(window.get(), QStringLiteral("B"))->Control();
        first->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), first);
        QTest::keyClicks(first, QStringLiteral("hola"));
        QTest::keyClick(first, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), second);
        // Enter on a control only moves focus and does not run the report.
        QVERIFY(!ShownWindow<TFormPreview>());
        QTest::keyClick(second, Qt::Key_Return);
        // Enter on the last parameter moves focus to OK.
        QCOMPARE(QApplication::focusWidget(), window->ButtonOk);
        // Enter on OK presses it and opens the preview with the typed "hola".
        QTest::keyClick(window->ButtonOk, Qt::Key_Return);
        TFormPreview *preview = ShownWindow<TFormPreview>();
        QVERIFY(preview);
        QCOMPARE(preview->HtPanelReport->HTML(), QStringLiteral("<p>hola</p>"));
        preview->close();

        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        // Enter on Button1 hides the window without opening a preview.
        window->Button1->setFocus();
        QTest::keyClick(window->Button1, Qt::Key_Return);
        QVERIFY(!window->isVisible());
        QVERIFY(!ShownWindow<TFormPreview>());
    }
};

// QTEST_MAIN creates the application object, and the .moc include is needed because the test class
// with Q_OBJECT is defined in this .cpp file.
QTEST_MAIN(TestFormInforme)
#include "tst_forminforme.moc"

/*
 * Drives the about, calendar and SQL debug windows offscreen against one data module fixture in a
 * temporary folder. It checks their titles, contents, Escape handling and the statements the SQL
 * window runs. Windows that qDebugQuery opens are taken from ShownWindow and owned by a
 * unique_ptr. The last test works with a local cloud store, using two temporary device folders for
 * one user: it edits the first device's cache through the SQL window or a list script, then
 * compares sums there and on the second device. All tests share one database, so sqlStatements
 * recreates its table for every row.
 */
#include "CloudTestEnvironment.h"
#include "DataModuleFixture.h"
#include "DataModuleWidgets.h"
#include "LocalCloudStore.h"
#include "ShownWindow.h"
#include "TFDConnection.h"
#include "TFDQuery.h"
#include "TFDTable.h"
#include "TQScript.h"
#include "TableClient.h"
#include "TwwDataGrid.h"
#include "UnitFormAcercaDe.h"
#include "UnitFormCalendario.h"
#include "UnitFormDebugQuery.h"
#include "WindowClasses.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>

namespace {
QString fileText(const QString &name)
{
    QFile file(name);
    // Returns an empty string when the file cannot be opened, so a missing licence fails the check
    // that it holds "MIT License".
    return file.open(QIODevice::ReadOnly | QIODevice::Text) ? QString::fromUtf8(file.readAll()) : QString();
}
}

// The about, calendar and SQL debug windows, offscreen.
class TestToolWindows : public QObject {
    Q_OBJECT
    QTemporaryDir m_data;
    std::unique_ptr<DataModuleFixture> m_fixture;

    TFDConnection *db() const { return (*m_fixture)->FDConnectionLocal; }

private slots:
    void initTestCase()
    {
        DataModuleWidgets::Register();
        m_fixture = std::make_unique<DataModuleFixture>(m_data.path());
        RegisterWindowClasses();
    }

    void aboutWindow_data()
    {
        QTest::addColumn<bool>("eula");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("dateTime");   // the locale's short date and long time, without the zone
        QTest::newRow("the licence of the program") << false << "es_ES" << "d/M/yy H:mm:ss";
        QTest::newRow("eula.es.txt of the data folder") << true << "en_US" << "M/d/yy h:mm:ss AP";
    }
    void aboutWindow()
    {
        QFETCH(bool, eula);
        QFETCH(QString, locale);
        QFETCH(QString, dateTime);
        // The form reads the default locale when it is built; the previous default is put back
        // right after, before the comparisons that could end the test.
        const QLocale before;
        QLocale::setDefault(QLocale(locale));
        const QString eulaFile = (*m_fixture)->sPath + QStringLiteral("eula.es.txt");
        // Removes any eula file left by the other row, so the first row runs without one.
        QFile::remove(eulaFile);
        if (eula) {
            QFile file(eulaFile);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("Condiciones de uso\nSegunda línea\n") > 0);
        }
        // Aceptar is expected to destroy the form, so a QPointer watches for that instead of the
        // test owning it.
        QPointer<TFormAcercaDe> form = new TFormAcercaDe;
        form->show();
        QCOMPARE(form->windowTitle(), QStringLiteral("Acerca de..."));
        // The version label shows the executable's modification time in the locale's short date
        // and long time; the label is compared with that same time formatted the same way.
        const QDateTime built = QFileInfo(QCoreApplication::applicationFilePath()).lastModified();
        QLocale::setDefault(before);
        QCOMPARE(form->LabelSV->text(), QStringLiteral("Versión 2020 vol 1 - ") + QLocale(locale).toString(built, dateTime));
        const QString licence = eula ? QStringLiteral("Condiciones de uso\nSegunda línea\n")
                                     : fileText(qEnvironmentVariable("FONDALIA_SOURCE_DIR") + QStringLiteral("/LICENSE"));
        QVERIFY(licence.contains(eula ? QStringLiteral("Segunda") : QStringLiteral("MIT License")));
        // Without a licence file of its own, a notice in Spanish comes before the licence's original text.
        const QString shown = form->MemoComments->toPlainText();
        QVERIFY(shown.endsWith(licence));
        QCOMPARE(shown.startsWith(QStringLiteral("Fondalia Cloud es software libre bajo la licencia MIT")), !eula);
        QVERIFY(form->MemoComments->isReadOnly());
        form->ButtonAceptar->click();
        QTRY_VERIFY(form.isNull());
    }

    void calendarOpensOnToday()
    {
        std::unique_ptr<TFormCalendario> form(new TFormCalendario);
        QCOMPARE(form->windowTitle(), QStringLiteral("Calendario"));
        // The calendar selects today's date when it is built.
        QCOMPARE(form->Calendar1->selectedDate(), QDate::currentDate());
    }

    // Esc closes the calendar and the about window, whatever control has the focus.
    void escapeCloses_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("calendar") << "calendar";
        QTest::newRow("about") << "about";
    }
    void escapeCloses()
    {
        QFETCH(QString, window);
        QPointer<QWidget> form = window == QLatin1String("calendar") ? static_cast<QWidget *>(new TFormCalendario)
                                                                     : static_cast<QWidget *>(new TFormAcercaDe);
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
        // A focused child control must exist, so the Escape press shows that any focused control
        // lets Escape close the window.
        QVERIFY(QApplication::focusWidget());
        QTest::keyClick(form->windowHandle(), Qt::Key_Escape);
        QTRY_VERIFY(form.isNull());
    }

    void sqlStatements_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("result");
        QTest::addColumn<qlonglong>("zeros");
        // Of Luz 45.5, Pan 1.2 and Agua 20, two amounts exceed 10. Only that select replaces the
        // grid; failed statements and the update leave the three rows from the first SELECT.
        QTest::newRow("select") << "SELECT Concepto FROM Gastos WHERE Importe > 10" << 2 << "2 filas." << 0LL;
        QTest::newRow("refused: the grid keeps its rows") << "SELECT * FROM Nada" << 3 << "No existe la tabla Nada" << 0LL;
        QTest::newRow("bad syntax") << "SELEC Concepto" << 3 << "Error de sintaxis cerca de «SELEC»" << 0LL;
        QTest::newRow("update counts its rows") << "UPDATE Gastos SET Importe = 0 WHERE Importe > 10" << 3
                                                << "2 filas cambiadas" << 2LL;
    }
    void sqlStatements()
    {
        QFETCH(QString, statement);
        QFETCH(int, rows);
        QFETCH(QString, result);
        QFETCH(qlonglong, zeros);
        // The table is dropped and refilled for every row, because the update row sets two amounts
        // to 0.
        db()->ExecSQL(QStringLiteral("DROP TABLE IF EXISTS Gastos; CREATE TABLE Gastos(Concepto NVARCHAR(255), Importe FLOAT);"
                                     "INSERT INTO Gastos VALUES ('Luz', 45.5), ('Pan', 1.2), ('Agua', 20)"));
        (*m_fixture)->qDebugQuery(nullptr);
        std::unique_ptr<TFormSQLDebug> form(ShownWindow<TFormSQLDebug>());
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), QStringLiteral("SQL debug"));
        QVERIFY(form->MemoSQL->isVisible());
        QVERIFY(form->LabelLocal->isVisible());
        QVERIFY(form->MemoSQL->toPlainText().isEmpty());
        QCOMPARE(form->wwDataGrid->model()->rowCount(), 0);

        form->MemoSQL->setPlainText(QStringLiteral("SELECT * FROM Gastos"));
        // Filling the grid with all three rows first shows whether the next statement replaces or
        // keeps them.
        form->ButtonSQL->click();
        QCOMPARE(form->wwDataGrid->model()->rowCount(), 3);
        form->MemoSQL->setPlainText(statement);
        form->ButtonSQL->click();
        QCOMPARE(form->wwDataGrid->model()->rowCount(), rows);
        QVERIFY2(form->LabelResult->text().contains(result), qPrintable(form->LabelResult->text()));
        // Counting zeroed amounts shows whether the statement really changed the database: 2 after
        // the update, 0 otherwise.
        QCOMPARE(db()->ExecSQLScalar(QStringLiteral("SELECT COUNT(*) FROM Gastos WHERE Importe = 0")).toLongLong(), zeros);
    }

    void sqlWindowOnDataSets()
    {
        db()->ExecSQL(QStringLiteral("CREATE TABLE IF NOT EXISTS Cuentas(Nombre NVARCHAR(255)); INSERT INTO Cuentas VALUES ('Caja')"));
        TFDTable table;
        table.setObjectName(QStringLiteral("Cuentas"));
        table.setConnection(db());
        table.setTableName(QStringLiteral("Cuentas"));
        table.Open();
        (*m_fixture)->qDebugQuery(&table);
        std::unique_ptr<TFormSQLDebug> tableWindow(ShownWindow<TFormSQLDebug>());
        QVERIFY(tableWindow);
        QCOMPARE(tableWindow->windowTitle(), QStringLiteral("Cuentas"));
        // A table has no SQL text, so the memo and the run button are hidden; a query shows its
        // SQL and the button.
        QVERIFY(tableWindow->MemoSQL->isHidden());
        QVERIFY(tableWindow->ButtonSQL->isHidden());
        QCOMPARE(tableWindow->wwDataGrid->model()->rowCount(), 1);
        tableWindow.reset();

        TFDQuery query;
        query.setObjectName(QStringLiteral("QueryInforme"));
        query.setConnection(db());
        query.Open(QStringLiteral("SELECT Nombre FROM Cuentas"));
        (*m_fixture)->qDebugQuery(&query);
        std::unique_ptr<TFormSQLDebug> queryWindow(ShownWindow<TFormSQLDebug>());
        QVERIFY(queryWindow);
        QCOMPARE(queryWindow->windowTitle(), QStringLiteral("QueryInforme"));
        QCOMPARE(queryWindow->MemoSQL->toPlainText(), QStringLiteral("SELECT Nombre FROM Cuentas"));
        QVERIFY(queryWindow->ButtonSQL->isVisible());
        // The splitter takes the memo down to 20, no lower.
        queryWindow->Splitter1->setSizes({0, queryWindow->Splitter1->height()});
        QCOMPARE(queryWindow->MemoSQL->height(), 20);
    }

    // What the SQL window or a list script changes in the cache stays on this device and keeps working
    // there; the snapshot that goes up leaves it out, and another device shows the cloud's rows.
    // Last: its data modules take the application's one in turn.
    void localEditsStayOnThisDevice_data()
    {
        QTest::addColumn<bool>("sqlWindow");   // else a list script
        QTest::newRow("SQL window") << true;
        QTest::newRow("list script") << false;
    }
    void localEditsStayOnThisDevice()
    {
        QFETCH(bool, sqlWindow);
        // Needs a configured local cloud store; without one the test fails here with its message.
        QVERIFY2(LocalCloudStore::settings().isComplete(), LocalCloudStore::notConfigured);
        CloudTestEnvironment::ensureTemplate();
        const QString user = LocalCloudStore::uniqueName(QStringLiteral("local"));
        CloudTestEnvironment::addUser(user, QStringLiteral("pw"));
        TableClient client(LocalCloudStore::settings());
        // Builds a journal row under the user's partition with Importe as an Edm.Double written
        // with one decimal, so 10 becomes "10.0".
        const auto journalRow = [&user](const QString &rowKey, double amount) {
            CloudRow row;
            row.setColumn(QStringLiteral("PartitionKey"), user);
            row.setColumn(QStringLiteral("RowKey"), rowKey);
            row.setColumn(QStringLiteral("Importe"), QString::number(amount, 'f', 1), QStringLiteral("Edm.Double"));
            return row;
        };
        QVERIFY(client.insertEntity(QStringLiteral("DIARIO"), journalRow(QStringLiteral("r1"), 10)));
        QVERIFY(client.insertEntity(QStringLiteral("DIARIO"), journalRow(QStringLiteral("r2"), 20)));
        QTemporaryDir device;
        {
            // The first sign-in fills this device's cache with r1 and r2; the block ends so this
            // data module is gone before the next one opens the same folder.
            DataModuleFixture first(device.path());
            QVERIFY(first.signIn(user, QStringLiteral("pw")));
        }
        // Another device's row: the next synchronisation here changes the cache and uploads its snapshot.
        QVERIFY(client.insertEntity(QStringLiteral("DIARIO"), journalRow(QStringLiteral("r3"), 30)));
        {
            DataModuleFixture again(device.path());
            // Login on a folder that already holds a cache, unlike signIn on an empty one.
            QVERIFY(again->Login(user, QStringLiteral("pw"), user));
            const QString edit = QStringLiteral("UPDATE DIARIO SET Importe = 1 WHERE RowKey IN ('r1', 'r2')");
            if (sqlWindow) {
                again->qDebugQuery(nullptr);
                std::unique_ptr<TFormSQLDebug> form(ShownWindow<TFormSQLDebug>());
                QVERIFY(form);
                form->MemoSQL->setPlainText(edit);
                form->ButtonSQL->click();
                QVERIFY2(form->LabelResult->text().contains(QStringLiteral("2 filas cambiadas")),
                         qPrintable(form->LabelResult->text()));
            } else {
                TQScript script;
                // The script puts its argument into Query's SQL text and runs it, so the same
                // UPDATE as the SQL window reaches the cache.
                script.CompileScript(QStringLiteral("procedure Ejecutar(s: string); begin Query.SQL.Text := s; Query.ExecSQL; end;"));
                script.ExecScript(QStringLiteral("Ejecutar"), edit);
            }
            QVERIFY(again.waitForSynchronisation());
            QVERIFY(again.messages().isEmpty());
            // r3 arrives through synchronisation and the edit stays, so the sum is 1 + 1 + 30 =
            // 32.
            QCOMPARE(again.count(QStringLiteral("SELECT SUM(Importe) FROM DIARIO")), 32);
        }
        QTemporaryDir otherDevice;
        DataModuleFixture other(otherDevice.path());
        QVERIFY(other.signIn(user, QStringLiteral("pw")));
        // The second device has only the cloud's amounts, so the sum is 10 + 20 + 30 = 60.
        QCOMPARE(other.count(QStringLiteral("SELECT SUM(Importe) FROM DIARIO")), 60);
    }
};

QTEST_MAIN(TestToolWindows)
#include "tst_toolwindows.moc"

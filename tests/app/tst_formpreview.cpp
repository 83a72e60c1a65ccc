#include "CloudTestEnvironment.h"
#include "DataModuleFixture.h"
#include "DataModuleWidgets.h"
#include "FaultProxy.h"
#include "FileDialogAnswer.h"
#include "FloatFormat.h"
#include "JournalFixture.h"
#include "LocalCloudStore.h"
#include "RunMonitorStopper.h"
#include "ScriptMessagesSpanish.h"
#include "StoreLimits.h"
#include "TClientDataSet.h"
#include "TFDConnection.h"
#include "TFDQuery.h"
#include "TFDTable.h"
#include "TField.h"
#include "TFormRegistry.h"
#include "TMessageBox.h"
#include "THtPanel.h"
#include "TRibbonButton.h"
#include "TableClient.h"
#include "UnitFormInforme.h"
#include "UnitFormPreview.h"
#include "WindowClasses.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QTreeWidget>
#include <QXmlStreamReader>

#include <memory>

namespace {
const QList<JournalEntry> Journal = {
    {1, 5, "Nómina", "Empresa S.A.", 1850.0},     {1, 12, "Supermercado", "Mercado", -84.35},
    {1, 28, "<b>Luz</b> & gas", "Eléctrica", -61.2}, {2, 5, "Nómina", "Empresa S.A.", 1850.0},
    {2, 14, "Supermercado", "Mercado", -102.9},   {2, 20, "Farmacia", "O'Brien", -12.5},
    {3, 5, "Nómina", "Empresa S.A.", 1850.0},     {3, 9, "Alquiler", "Inmobiliaria", -900.0},
    {3, 30, "Supermercado", "Mercado", -75.05},
};

// The SVG elements of a class in an HTML page, as their attributes.
QList<QXmlStreamAttributes> svgElements(const QString &html, const QString &className)
{
    QList<QXmlStreamAttributes> found;
    const qsizetype start = html.indexOf(QStringLiteral("<svg"));
    const qsizetype end = html.indexOf(QStringLiteral("</svg>"), start);
    if (start < 0 || end < 0)
        return found;
    QXmlStreamReader xml(html.mid(start, end + 6 - start));
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.attributes().value(QLatin1String("class")) == className)
            found << xml.attributes();
    }
    return found;
}
}

// The report window over a signed-in account: the three reports and their models rendered from the local
// cache, printing, export, model editing against the local store, and template errors.
class TestFormPreview : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_data;
    std::unique_ptr<DataModuleFixture> m_module;
    QString m_user;
    QList<QPointer<QWidget>> m_windows;

    TDataModuleMain *module() const { return m_module->module(); }
    TFDConnection *db() const { return module()->FDConnectionLocal; }
    double sum(const QString &sql) const { return db()->ExecSQLScalar(sql).toDouble(); }
    QString money(double value, bool total = true) const
    {
        return FloatFormat::format(total ? module()->sMoneyTotalFormat : module()->sMoneyFormat, value);
    }

    void fillJournal()
    {
        db()->ExecSQL(QStringLiteral("DELETE FROM DIARIO; DELETE FROM REMITENTES; DELETE FROM CUENTAS"));
        JournalFixture::add(db(), m_user, Journal);
        // An entry of another year stays out of every report.
        db()->ExecSQL(QStringLiteral("INSERT INTO DIARIO(PartitionKey, RowKey, ID_DIARIO, Fecha, CONCEPTOSConcepto, Importe) VALUES (?, 'old', '9999', ?, 'Viejo', 5000)"),
                      {m_user, QDate(QDate::currentDate().year() - 1, 12, 31)});
    }

    static QList<TFormPreview *> previews()
    {
        QList<TFormPreview *> found;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *preview = qobject_cast<TFormPreview *>(widget); preview && !preview->testAttribute(Qt::WA_WState_Hidden))
                found << preview;
        }
        return found;
    }

    // Opens report `number` through its parameter window ("Ver"), or the model `file` with the same parameters.
    TFormPreview *open(const QString &number, const QString &file = QString(), const QString &defaults = QString())
    {
        for (TFormPreview *old : previews())
            delete old;
        auto *parameters = new TQFormInforme;
        m_windows << parameters;
        parameters->BuildForm(number, defaults);
        parameters->show();
        parameters->ButtonOk->click();
        if (!file.isEmpty()) {
            for (TFormPreview *old : previews())
                delete old;
            module()->qPreview(file, false, QString(), QString(), true, 1, {parameters->ClientDataSetParams}, false);
        }
        const QList<TFormPreview *> shown = previews();
        return shown.size() == 1 ? shown.first() : nullptr;
    }

    QList<CloudRow> cloudReports() const
    {
        TableClient client(LocalCloudStore::settings());
        return client.queryEntities(QStringLiteral("INFORMES"), QStringLiteral("PartitionKey eq '%1'").arg(m_user), 1000).rows;
    }
    const CloudRow *cloudReport(const QList<CloudRow> &rows, const QString &name) const
    {
        for (const CloudRow &row : rows) {
            if (row.value(QStringLiteral("Nombre")) == name)
                return &row;
        }
        return nullptr;
    }
    QString localReport(const QString &name) const
    {
        return db()->ExecSQLScalar(QStringLiteral("SELECT Informe FROM INFORMES WHERE Nombre = ?"), {name}).toString();
    }
    void clickModel(TFormPreview *preview, const QString &name)
    {
        QTreeWidgetItem *language = preview->UniTreeView->topLevelItem(0);
        QTreeWidgetItem *model = nullptr;
        for (int i = 0; i < language->childCount(); ++i) {
            if (language->child(i)->text(0) == name)
                model = language->child(i);
        }
        QVERIFY2(model, qPrintable(name));
        preview->UniTreeView->scrollToItem(model);
        QTest::mouseClick(preview->UniTreeView->viewport(), Qt::LeftButton, {},
                          preview->UniTreeView->visualItemRect(model).center());
        QTRY_VERIFY(!preview->TimerClick->isActive());
        QCOMPARE(preview->UniTreeView->currentItem(), model);
    }

private slots:
    void initTestCase()
    {
        DataModuleWidgets::Register();
        QStandardPaths::setTestModeEnabled(true);
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
        QVERIFY2(LocalCloudStore::settings().isComplete(), LocalCloudStore::notConfigured);
        CloudTestEnvironment::ensureTemplate();
        RegisterWindowClasses();
        m_user = LocalCloudStore::uniqueName(QStringLiteral("informes")) + QStringLiteral("@correo.es");
        CloudTestEnvironment::addUser(m_user, QStringLiteral("clave"));
        m_data = std::make_unique<QTemporaryDir>();
        m_module = std::make_unique<DataModuleFixture>(m_data->path());
        // The template copy a new account gets: its settings row and the reports.
        for (const char *table : {"CONFIGURACION", "INFORMES"})
            module()->CopyDataFromPartitions(QString::fromLatin1(table), QStringLiteral("tulp"), m_user);
        QVERIFY(m_module->signIn(m_user, QStringLiteral("clave")));
        QVERIFY(module()->bEdit);
        QCOMPARE(m_module->count(QStringLiteral("SELECT COUNT(*) FROM INFORMES")), 9);
        fillJournal();
    }

    void cleanup()
    {
        for (const QPointer<QWidget> &window : std::as_const(m_windows))
            delete window.data();
        m_windows.clear();
        for (TFormPreview *preview : previews())
            delete preview;
    }

    void cleanupTestCase()
    {
        m_module.reset();
        m_data.reset();
    }

    void seededReportsAddUp_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("file");
        QTest::newRow("journal report") << "30" << "";
        QTest::newRow("journal report, summary model") << "30" << "30.Resumido.html";
        QTest::newRow("journal chart") << "10" << "";
        QTest::newRow("journal chart, running balance model") << "10" << "10.Acumulado.html";
        QTest::newRow("detailed chart") << "20" << "";
        QTest::newRow("detailed chart, bars model") << "20" << "20.Barras.html";
    }
    void seededReportsAddUp()
    {
        QFETCH(QString, number);
        QFETCH(QString, file);
        TFormPreview *preview = open(number, file);
        QVERIFY(preview);
        const QString html = preview->HtPanelReport->HTML();
        QVERIFY2(!html.contains(QLatin1String("Error en el informe")), qPrintable(html.left(2000)));
        const QString year = QStringLiteral("strftime('%Y', Fecha) = strftime('%Y', 'now')");
        const double balance = sum(QStringLiteral("SELECT TOTAL(Importe) FROM DIARIO WHERE ") + year);
        const double expenses = -sum(QStringLiteral("SELECT TOTAL(Importe) FROM DIARIO WHERE Importe < 0 AND ") + year);
        const int months = int(sum(QStringLiteral("SELECT COUNT(DISTINCT strftime('%m', Fecha)) FROM DIARIO WHERE ") + year));
        if (number == QLatin1String("30")) {
            QVERIFY2(html.contains(money(balance)), qPrintable(money(balance)));
            QVERIFY(html.contains(QLatin1String("&lt;b&gt;Luz&lt;/b&gt; &amp; gas")));
            QVERIFY(!html.contains(QLatin1String("Viejo")));
            if (file.isEmpty()) {
                // One row per entry, in one section a month.
                int rows = 0;
                for (qsizetype body = html.indexOf(QLatin1String("<tbody>")); body >= 0; body = html.indexOf(QLatin1String("<tbody>"), body + 1))
                    rows += int(html.mid(body, html.indexOf(QLatin1String("</tbody>"), body) - body).count(QLatin1String("<tr>")));
                QCOMPARE(rows, int(Journal.size()));
                QCOMPARE(html.count(QLatin1String("<section class=\"mes\">")), 3);
                QVERIFY(html.contains(QLatin1String("O&#39;Brien")));
                QVERIFY(html.contains(QLatin1String("Cuenta corriente")));
            }
        } else if (number == QLatin1String("10")) {
            const QString income = money(sum(QStringLiteral("SELECT TOTAL(Importe) FROM DIARIO WHERE Importe > 0 AND ") + year));
            QVERIFY2(html.contains(income), qPrintable(income));
            QVERIFY(html.contains(money(balance)));
            if (file.isEmpty()) {
                // One bar a month, as high as the month's balance.
                const QList<QXmlStreamAttributes> bars = svgElements(html, QStringLiteral("bar"));
                QCOMPARE(bars.size(), months);
                QList<double> balances;
                for (int m = 1; m <= months; ++m)
                    balances << sum(QStringLiteral("SELECT TOTAL(Importe) FROM DIARIO WHERE CAST(strftime('%m', Fecha) AS INTEGER) = %1 AND ")
                                        .arg(m) + year);
                for (int i = 1; i < months; ++i)
                    QVERIFY(qAbs(bars.at(i).value(QLatin1String("height")).toDouble()
                                 - bars.at(0).value(QLatin1String("height")).toDouble() * qAbs(balances.at(i) / balances.at(0)))
                            <= 0.2);
            } else {
                QCOMPARE(svgElements(html, QStringLiteral("point")).size(), months);
            }
        } else {
            QVERIFY2(html.contains(money(expenses)), qPrintable(money(expenses)));
            const int concepts = int(sum(QStringLiteral("SELECT COUNT(DISTINCT CONCEPTOSConcepto) FROM DIARIO WHERE Importe < 0 AND ") + year));
            QCOMPARE(svgElements(html, file.isEmpty() ? QStringLiteral("slice") : QStringLiteral("bar")).size(), concepts);
        }
    }

    // Grouped by account, the detailed chart tells accounts apart by their key and names each by its
    // description, or by its key when it has none; the journal report names them alike.
    void accountsGroupedByTheirKey_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("shape");
        QTest::newRow("pie") << "" << "slice";
        QTest::newRow("bars model") << "20.Barras.html" << "bar";
    }
    void accountsGroupedByTheirKey()
    {
        QFETCH(QString, file);
        QFETCH(QString, shape);
        fillJournal();
        // Accounts without a description, with an empty one, and two sharing one; an entry without account.
        db()->ExecSQL(QStringLiteral("INSERT INTO CUENTAS(PartitionKey, RowKey, ID_CUENTAS, Descripcion) VALUES "
                                     "(?1, 'a1', 'A1', NULL), (?1, 'a2', 'A2', ''), (?1, 'b1', 'B1', 'Ahorro'), (?1, 'b2', 'B2', 'Ahorro')"),
                      {m_user});
        db()->ExecSQL(QStringLiteral("UPDATE DIARIO SET ID_CUENTAS = CASE RowKey WHEN 'j2' THEN 'A1' WHEN 'j3' THEN 'A2' "
                                     "WHEN 'j5' THEN 'B1' WHEN 'j8' THEN 'B1' WHEN 'j6' THEN 'B2' WHEN 'j9' THEN NULL "
                                     "ELSE ID_CUENTAS END"));
        TFormPreview *preview = open(QStringLiteral("20"), file, QStringLiteral("Agrupar=Cuenta"));
        QVERIFY(preview);
        const QString html = preview->HtPanelReport->HTML();

        QStringList expected;
        TFDQuery groups;
        groups.setConnection(db());
        groups.Open(QStringLiteral("SELECT NULLIF(ID_CUENTAS, '') AS Clave, COUNT(*) AS Apuntes, TOTAL(-Importe) AS Total FROM DIARIO "
                                   "WHERE Importe < 0 AND strftime('%Y', Fecha) = strftime('%Y', 'now') GROUP BY 1"));
        for (groups.First(); !groups.Eof(); groups.Next()) {
            const QString key = groups.FieldByName(QStringLiteral("Clave"))->AsString();
            const QString description = key.isEmpty() ? QString()
                : db()->ExecSQLScalar(QStringLiteral("SELECT Descripcion FROM CUENTAS WHERE ID_CUENTAS = ?"), {key}).toString();
            const QString name = key.isEmpty() ? QStringLiteral("(sin indicar)") : description.isEmpty() ? key : description;
            expected << name + QLatin1Char('|') + groups.FieldByName(QStringLiteral("Apuntes"))->AsString() + QLatin1Char('|')
                    + money(groups.FieldByName(QStringLiteral("Total"))->AsFloat(), false);
        }
        QCOMPARE(expected.size(), 5);
        static const QRegularExpression row(
            QStringLiteral("<tr><td>([^<]*)</td><td class=\"importe\">(\\d+)</td><td class=\"importe\">([^<]*)</td>"));
        QStringList shown;
        for (auto match = row.globalMatch(html); match.hasNext();) {
            const QRegularExpressionMatch next = match.next();
            shown << next.captured(1) + QLatin1Char('|') + next.captured(2) + QLatin1Char('|') + next.captured(3);
        }
        expected.sort();
        shown.sort();
        QCOMPARE(shown, expected);
        QCOMPARE(svgElements(html, shape).size(), int(expected.size()));

        const QString journal = open(QStringLiteral("30"))->HtPanelReport->HTML();
        QCOMPARE(journal.count(QLatin1String("<td>A1</td>")), 1);
        QCOMPARE(journal.count(QLatin1String("<td>A2</td>")), 1);
        QCOMPARE(journal.count(QLatin1String("<td>Ahorro</td>")), 3);
        fillJournal();
    }

    void seededReportsOverAnEmptyJournal_data() { seededReportsAddUp_data(); }
    void seededReportsOverAnEmptyJournal()
    {
        QFETCH(QString, number);
        QFETCH(QString, file);
        db()->ExecSQL(QStringLiteral("DELETE FROM DIARIO"));
        TFormPreview *preview = open(number, file);
        fillJournal();
        QVERIFY(preview);
        const QString html = preview->HtPanelReport->HTML();
        QVERIFY2(html.contains(QLatin1String("No hay")), qPrintable(html.left(2000)));
        QVERIFY(!html.contains(QLatin1String("<svg")));
    }

    void printsTheReportToPdf()
    {
        TFormPreview *preview = open(QStringLiteral("30"));
        QVERIFY(preview);
        QTemporaryDir folder;
        const QString pdf = folder.filePath(QStringLiteral("informe.pdf"));
        preview->Printer()->setOutputFileName(pdf);
        preview->ActionImprimir->trigger();
        QVERIFY(QFileInfo(pdf).size() > 0);
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(60000));
        const QString printed = QString::fromUtf8(text.readAllStandardOutput());
        const double balance = sum(QStringLiteral("SELECT TOTAL(Importe) FROM DIARIO WHERE strftime('%Y', Fecha) = strftime('%Y', 'now')"));
        QVERIFY2(printed.contains(money(balance)), qPrintable(printed));
        QVERIFY(printed.contains(QLatin1String("Informe del diario")));
    }

    void exportsThePageAsShown()
    {
        TFormPreview *preview = open(QStringLiteral("10"));
        QVERIFY(preview);
        QTemporaryDir folder;
        QWidget *button = preview->SpeedButtonExportar;
        // The upper half of "Exportar" saves at once.
        FileDialogAnswer::next(folder.filePath(QStringLiteral("grafico")));
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->width() / 2, button->height() / 4));
        QFile saved(folder.filePath(QStringLiteral("grafico.html")));
        QVERIFY2(saved.open(QIODevice::ReadOnly), qPrintable(QDir(folder.path()).entryList().join(QLatin1Char(','))));
        QCOMPARE(QString::fromUtf8(saved.readAll()), preview->HtPanelReport->HTML());
        // The lower half offers the menu, whose "HTML" saves as well.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->width() / 2, button->height() * 3 / 4));
        QTRY_VERIFY(preview->PopupMenuExport->isVisible());
        preview->PopupMenuExport->hide();
        FileDialogAnswer::next(folder.filePath(QStringLiteral("menu.html")));
        preview->MenuItemPDF->trigger();
        QVERIFY(QFileInfo::exists(folder.filePath(QStringLiteral("menu.html"))));
    }

    void sendsTheSavedPageByMail_data()
    {
        QTest::addColumn<bool>("saved");
        QTest::newRow("saved") << true;
        QTest::newRow("dialog cancelled") << false;
    }
    void sendsTheSavedPageByMail()
    {
        QFETCH(bool, saved);
        TFDTable *settings = module()->Configuracion;
        settings->Edit();
        settings->FieldByName(QStringLiteral("EmailAsunto"))->setAsString(QStringLiteral("Mi informe"));
        settings->Post();
        TFormPreview *preview = open(QStringLiteral("30"));
        QVERIFY(preview);
        QTemporaryDir folder;
        // A page exported before: a cancelled dialog must not send it.
        QFile old(folder.filePath(QStringLiteral("exp.html")));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.close();
        preview->SaveDialog->setDirectory(folder.path());
        FormHTML.clear();
        FileDialogAnswer::next(saved ? folder.filePath(QStringLiteral("informe")) : QString());
        preview->ActionEnviar->trigger();
        QCOMPARE(FormHTML.isNull(), !saved);
        if (!saved)
            return;
        m_windows << FormHTML.data();
        QCOMPARE(FormHTML->findChild<QLineEdit *>(QStringLiteral("EditAsunto"))->text(), QStringLiteral("Mi informe"));
        QCOMPARE(FormHTML->findChild<QLineEdit *>(QStringLiteral("EditPara"))->text(), QString());
        const auto *attachments = FormHTML->findChild<QListWidget *>(QStringLiteral("EditAdjunto"));
        QCOMPARE(attachments->count(), 1);
        QCOMPARE(attachments->item(0)->data(Qt::UserRole).toString(), folder.filePath(QStringLiteral("informe.html")));
    }

    void sqlOpensTheDebugWindow()
    {
        TFormPreview *preview = open(QStringLiteral("30"));
        QVERIFY(preview);
        preview->ActionSQL->trigger();
        QWidget *debug = nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QLatin1String("FormSQLDebug") && widget->isVisible())
                debug = widget;
        }
        QVERIFY(debug);
        m_windows << debug;
    }

    void templateErrorsShowInTheViewer_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("line");
        QTest::newRow("parse") << "<h1>Informe</h1>\n<p>\n<%= NoExiste %>\n</p>" << 3;
        QTest::newRow("render") << "<h1>Informe</h1>\n<% Q := Sql('SELECT * FROM NoHay') %>" << 2;
        QTest::newRow("writing SQL") << "<h1>Informe</h1>\n\n\n<% Q := Sql('DELETE FROM DIARIO') %>" << 4;
    }
    void templateErrorsShowInTheViewer()
    {
        QFETCH(QString, text);
        QFETCH(int, line);
        TFormPreview *preview = open(QStringLiteral("30"));
        QVERIFY(preview);
        const qlonglong entries = m_module->count(QStringLiteral("SELECT COUNT(*) FROM DIARIO"));
        preview->ActionEditarExecute();
        QVERIFY(!preview->LayoutEditor->isHidden());
        preview->MemoCode->setPlainText(text);
        preview->ActionEjecutar->trigger();
        const QString html = preview->HtPanelReport->HTML();
        QVERIFY2(html.contains(QStringLiteral("Línea %1 de la plantilla").arg(line)), qPrintable(html));
        QCOMPARE(preview->MemoCode->toPlainText(), text);
        QCOMPARE(m_module->count(QStringLiteral("SELECT COUNT(*) FROM DIARIO")), entries);
        QTRY_VERIFY(preview->HtPanelReport->isLoaded());
    }

    // With the program's Spanish for the script engine, the error page explains a template's script error in
    // Spanish.
    void templateScriptErrorsReadInSpanish_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("compile") << "<h1>Informe</h1>\n<%= NoExiste %>" << "Identificador desconocido: &#39;NoExiste&#39;";
        QTest::newRow("run") << "<h1>Informe</h1>\n<% n := 0 %>\n<%= 10 div n %>" << "División por cero";
    }
    void templateScriptErrorsReadInSpanish()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        ScriptMessagesSpanish spanish;
        QCoreApplication::installTranslator(&spanish);
        TFormPreview *preview = open(QStringLiteral("30"));
        QVERIFY(preview);
        preview->ActionEditarExecute();
        preview->MemoCode->setPlainText(text);
        preview->ActionEjecutar->trigger();
        const QString html = preview->HtPanelReport->HTML();
        QVERIFY2(html.contains(QStringLiteral("<p>%1</p>").arg(message)), qPrintable(html));
        QTRY_VERIFY(preview->HtPanelReport->isLoaded());
    }

    // A template that runs on shows "Detener" after a second, as a list script does; it stops the run and the
    // viewer says so.
    void userStopsARunawayTemplate()
    {
        TFormPreview *preview = open(QStringLiteral("30"));
        QVERIFY(preview);
        preview->ActionEditarExecute();
        preview->MemoCode->setPlainText(QStringLiteral("<h1>Informe</h1>\n<% while True do x := 1 %>"));
        const RunMonitorStopper stopper;
        preview->ActionEjecutar->trigger();
        QVERIFY(stopper.clicked());
        const QString html = preview->HtPanelReport->HTML();
        QVERIFY2(html.contains(QStringLiteral("se ha detenido")) && html.contains(QStringLiteral("Línea 2 de la plantilla")),
                 qPrintable(html));
        QTRY_VERIFY(preview->HtPanelReport->isLoaded());
    }

    void missingTemplateShowsNothing()
    {
        module()->qPreview(QStringLiteral("77.html"), false, QString(), QString(), true, 0, {}, false);
        QTest::qWait(0);
        QVERIFY(previews().isEmpty());
        for (QWidget *widget : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<TFormPreview *>(widget));
    }

    void modelsAreEditedSavedCopiedAndDeleted()
    {
        TFormPreview *preview = open(QStringLiteral("30"));
        QVERIFY(preview);
        const QString ownTemplate = localReport(QStringLiteral("30.html"));
        QVERIFY(!preview->ActionEditar->isEnabled());

        preview->ActionInformes->trigger();
        QVERIFY(!preview->PanelModelos->isHidden());
        QCOMPARE(preview->UniTreeView->topLevelItemCount(), 1);
        QTreeWidgetItem *language = preview->UniTreeView->topLevelItem(0);
        QCOMPARE(language->text(0), QStringLiteral("Español"));
        QVERIFY(language->isExpanded());
        QCOMPARE(language->childCount(), 1);
        QCOMPARE(language->child(0)->text(0), QStringLiteral("Resumido"));

        // A language item loads nothing and enables nothing.
        QTest::mouseClick(preview->UniTreeView->viewport(), Qt::LeftButton, {}, preview->UniTreeView->visualItemRect(language).center());
        QTRY_VERIFY(!preview->TimerClick->isActive());
        QVERIFY(!preview->ActionEditar->isEnabled());

        clickModel(preview, QStringLiteral("Resumido"));
        QVERIFY(preview->ActionEditar->isEnabled());
        QCOMPARE(preview->MemoCode->toPlainText(), localReport(QStringLiteral("30.Resumido.html")));
        QVERIFY(preview->HtPanelReport->HTML().contains(QLatin1String("Informe del diario resumido")));

        // The read-only account may not change models.
        module()->bEdit = false;
        preview->ActionEditarUpdate();
        QVERIFY(!preview->ActionEditar->isEnabled() && !preview->ActionEliminarInforme->isEnabled());
        module()->bEdit = true;
        preview->ActionEditarUpdate();

        // Design and save: the model's row changes, locally and in the cloud.
        preview->ActionEditar->trigger();
        QVERIFY(preview->TabControlRibbon->isTabVisible(1) && !preview->TabControlRibbon->isTabVisible(0));
        const QString edited = preview->MemoCode->toPlainText() + QStringLiteral("\n<p>Editado</p>\n");
        preview->MemoCode->setPlainText(edited);
        preview->ActionEjecutar->trigger();
        QVERIFY(preview->HtPanelReport->HTML().contains(QLatin1String("<p>Editado</p>")));
        preview->ActionGuardar->trigger();
        QCOMPARE(localReport(QStringLiteral("30.Resumido.html")), edited);
        QCOMPARE(cloudReport(cloudReports(), QStringLiteral("30.Resumido.html"))->value(QStringLiteral("Informe")), edited);
        QCOMPARE(localReport(QStringLiteral("30.html")), ownTemplate);
        preview->ActionCerrarEditor->trigger();
        QVERIFY(preview->TabControlRibbon->isTabVisible(0) && !preview->PanelModelos->isHidden());

        // Copy under a name with a quote: a new model row, selected in the tree.
        FileDialogAnswer::next(QStringLiteral("O'Brien"));
        preview->ActionCopiarInforme->trigger();
        QCOMPARE(localReport(QStringLiteral("30.O'Brien.html")), edited);
        QCOMPARE(db()->ExecSQLScalar(QStringLiteral("SELECT Idioma FROM INFORMES WHERE Nombre = ?"), {QStringLiteral("30.O'Brien.html")}).toString(),
                 QStringLiteral("Español"));
        QVERIFY(cloudReport(cloudReports(), QStringLiteral("30.O'Brien.html")));
        QCOMPARE(preview->UniTreeView->currentItem()->text(0), QStringLiteral("O'Brien"));
        QVERIFY(preview->ActionEliminarInforme->isEnabled());

        // The model list is read again with the copy, and the copy loads by its name.
        preview->ActionInformes->trigger();
        preview->ActionInformes->trigger();
        QCOMPARE(preview->UniTreeView->topLevelItem(0)->childCount(), 2);
        clickModel(preview, QStringLiteral("O'Brien"));
        QCOMPARE(preview->MemoCode->toPlainText(), edited);

        // Make it the report's own template: the model row stays as it was.
        preview->MemoCode->setPlainText(QStringLiteral("<p>Propia</p>"));
        preview->ActionPredeterminar->trigger();
        QCOMPARE(localReport(QStringLiteral("30.html")), QStringLiteral("<p>Propia</p>"));
        QCOMPARE(cloudReport(cloudReports(), QStringLiteral("30.html"))->value(QStringLiteral("Informe")), QStringLiteral("<p>Propia</p>"));
        QCOMPARE(localReport(QStringLiteral("30.O'Brien.html")), edited);

        // Delete the copy after confirming: its row goes, the report's own rows stay.
        QString asked;
        module()->setMessageHandler([&asked](const QString &text, TDataModuleMain::MessageKind) {
            asked = text;
            return 6;
        });
        preview->ActionEliminarInforme->trigger();
        module()->setMessageHandler([](const QString &, TDataModuleMain::MessageKind) { return 1; });
        QCOMPARE(asked, QStringLiteral("¿Está seguro que desea eliminar el informe seleccionado?\nO'Brien"));
        QCOMPARE(m_module->count(QStringLiteral("SELECT COUNT(*) FROM INFORMES WHERE Nombre = '30.O''Brien.html'")), 0);
        QCOMPARE(cloudReport(cloudReports(), QStringLiteral("30.O'Brien.html"))->value(QStringLiteral("Deleted")), QStringLiteral("true"));
        QCOMPARE(m_module->count(QStringLiteral("SELECT COUNT(*) FROM INFORMES WHERE Nombre IN ('30.html', '30.txt', '30.Resumido.html')")), 3);
        QCOMPARE(preview->UniTreeView->topLevelItem(0)->childCount(), 1);
        QVERIFY(!preview->ActionEliminarInforme->isEnabled());

        db()->ExecSQL(QStringLiteral("UPDATE INFORMES SET Informe = ? WHERE Nombre = '30.html'"), {ownTemplate});
    }

    // Closing the window with template edits not saved asks first: "Sí" saves and closes, "No" closes,
    // "Cancelar" keeps the window and the edits.
    void unsavedTemplateEditsAskBeforeClosing_data()
    {
        QTest::addColumn<bool>("edited");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("saved");
        QTest::newRow("unchanged: no question") << false << 0 << true << false;
        QTest::newRow("yes saves") << true << 6 << true << true;
        QTest::newRow("no drops the edits") << true << 7 << true << false;
        QTest::newRow("cancel keeps the window") << true << 2 << false << false;
    }
    void unsavedTemplateEditsAskBeforeClosing()
    {
        QFETCH(bool, edited);
        QFETCH(int, answer);
        QFETCH(bool, closed);
        QFETCH(bool, saved);
        const QString stored = localReport(QStringLiteral("30.Resumido.html"));
        TFormPreview *preview = open(QStringLiteral("30"));
        QVERIFY(preview);
        QPointer<TFormPreview> guarded(preview);
        preview->ActionInformes->trigger();
        clickModel(preview, QStringLiteral("Resumido"));
        preview->ActionEditar->trigger();
        const QString text = stored + QStringLiteral("<p>Sin guardar</p>");
        if (edited) {
            preview->MemoCode->setFocus();
            preview->MemoCode->moveCursor(QTextCursor::End);
            QTest::keyClicks(preview->MemoCode, QStringLiteral("<p>Sin guardar</p>"));
            QCOMPARE(preview->MemoCode->toPlainText(), text);
        }
        QStringList asked;
        module()->setMessageHandler([&](const QString &message, TDataModuleMain::MessageKind kind) {
            asked << message;
            return kind == TDataModuleMain::mkConfirmYesNoCancel ? answer : 1;
        });
        preview->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(preview));
        QTest::keyClick(preview->MemoCode, Qt::Key_Escape);
        module()->setMessageHandler([](const QString &, TDataModuleMain::MessageKind) { return 1; });
        QCOMPARE(asked, edited ? QStringList{QStringLiteral("La plantilla del informe tiene cambios sin guardar. ¿Desea guardarlos?")}
                               : QStringList{});
        QTRY_COMPARE(guarded.isNull(), closed);
        if (!closed)
            QCOMPARE(preview->MemoCode->toPlainText(), text);
        QCOMPARE(localReport(QStringLiteral("30.Resumido.html")), saved ? text : stored);
        if (saved) {
            QCOMPARE(cloudReport(cloudReports(), QStringLiteral("30.Resumido.html"))->value(QStringLiteral("Informe")), text);
            db()->ExecSQL(QStringLiteral("UPDATE INFORMES SET Informe = ? WHERE Nombre = '30.Resumido.html'"), {stored});
        }
    }

    // When the parameter window goes, the report goes with it: edits not saved are offered for saving, but
    // the window cannot stay without its datasets.
    void closingTheParametersAsksAndCloses()
    {
        const QString stored = localReport(QStringLiteral("30.Resumido.html"));
        QPointer<TFormPreview> preview = open(QStringLiteral("30"));
        QVERIFY(preview);
        preview->ActionInformes->trigger();
        clickModel(preview, QStringLiteral("Resumido"));
        preview->ActionEditar->trigger();
        preview->MemoCode->appendPlainText(QStringLiteral("<p>Sin guardar</p>"));
        QList<TDataModuleMain::MessageKind> asked;
        module()->setMessageHandler([&](const QString &, TDataModuleMain::MessageKind kind) {
            asked << kind;
            return int(TMessageBox::mrCancel);
        });
        for (const QPointer<QWidget> &window : std::as_const(m_windows))
            delete window.data();
        QTRY_VERIFY(preview.isNull());
        module()->setMessageHandler([](const QString &, TDataModuleMain::MessageKind) { return 1; });
        QCOMPARE(asked, QList<TDataModuleMain::MessageKind>{TDataModuleMain::mkConfirmYesNo});
        QCOMPARE(localReport(QStringLiteral("30.Resumido.html")), stored);
    }

    // "Copiar informe" refuses a name that a row already has: a second row of it could never be loaded or
    // deleted on its own.
    void copyRefusesAnExistingName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        QTest::newRow("a model's name") << "Resumido" << "30.Resumido.html";
        QTest::newRow("the report's own template") << "30.html" << "30.html";
    }
    void copyRefusesAnExistingName()
    {
        QFETCH(QString, typed);
        QFETCH(QString, name);
        TFormPreview *preview = open(QStringLiteral("30"));
        QVERIFY(preview);
        preview->ActionInformes->trigger();
        clickModel(preview, QStringLiteral("Resumido"));
        const qlonglong rows = m_module->count(QStringLiteral("SELECT COUNT(*) FROM INFORMES"));
        QStringList messages;
        module()->setMessageHandler([&](const QString &message, TDataModuleMain::MessageKind) {
            messages << message;
            return 1;
        });
        FileDialogAnswer::next(typed);
        preview->ActionCopiarInforme->trigger();
        module()->setMessageHandler([](const QString &, TDataModuleMain::MessageKind) { return 1; });
        QCOMPARE(messages, QStringList{QStringLiteral("Ya existe un informe con el nombre «%1». Elija otro nombre para la copia.").arg(name)});
        QCOMPARE(m_module->count(QStringLiteral("SELECT COUNT(*) FROM INFORMES")), rows);
        QCOMPARE(preview->UniTreeView->topLevelItem(0)->childCount(), 1);
    }

    // A model longer than the store takes in one value is refused with the limit named, before anything
    // changes here or in the cloud.
    void tooLongModelIsRefused_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("save") << "ActionGuardar";
        QTest::newRow("the report's own template") << "ActionPredeterminar";
        QTest::newRow("copy") << "ActionCopiarInforme";
    }
    void tooLongModelIsRefused()
    {
        QFETCH(QString, action);
        TFormPreview *preview = open(QStringLiteral("30"));
        QVERIFY(preview);
        preview->ActionInformes->trigger();
        clickModel(preview, QStringLiteral("Resumido"));
        const QString model = localReport(QStringLiteral("30.Resumido.html"));
        const QString own = localReport(QStringLiteral("30.html"));
        const QString cloudModel = cloudReport(cloudReports(), QStringLiteral("30.Resumido.html"))->value(QStringLiteral("Informe"));
        const qlonglong models = m_module->count(QStringLiteral("SELECT COUNT(*) FROM INFORMES"));
        preview->ActionEditar->trigger();
        preview->MemoCode->setPlainText(QString(StoreLimits::MaxTextLength + 1, QLatin1Char('x')));
        if (action != QLatin1String("ActionGuardar"))
            preview->ActionCerrarEditor->trigger();
        QStringList shown;
        module()->setMessageHandler([&shown](const QString &text, TDataModuleMain::MessageKind) {
            shown << text;
            return 1;
        });
        // A name dialog that opens all the same is cancelled.
        QTimer cancel;
        connect(&cancel, &QTimer::timeout, [] {
            if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget()))
                dialog->reject();
        });
        cancel.start(20);
        auto *trigger = preview->findChild<QAction *>(action);
        QVERIFY(trigger);
        trigger->trigger();
        cancel.stop();
        module()->setMessageHandler([](const QString &, TDataModuleMain::MessageKind) { return 1; });
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().contains(QLatin1String("32 K")), qPrintable(shown.first()));
        QCOMPARE(localReport(QStringLiteral("30.Resumido.html")), model);
        QCOMPARE(localReport(QStringLiteral("30.html")), own);
        QCOMPARE(m_module->count(QStringLiteral("SELECT COUNT(*) FROM INFORMES")), models);
        QCOMPARE(cloudReport(cloudReports(), QStringLiteral("30.Resumido.html"))->value(QStringLiteral("Informe")), cloudModel);
    }

    // A model the cloud does not take is not changed, copied or deleted locally either, and the user is told.
    void modelWritesTheCloudRefusesChangeNothing()
    {
        TFormPreview *preview = open(QStringLiteral("30"));
        QVERIFY(preview);
        preview->ActionInformes->trigger();
        clickModel(preview, QStringLiteral("Resumido"));
        const QString stored = localReport(QStringLiteral("30.Resumido.html"));
        const QString inCloud = cloudReport(cloudReports(), QStringLiteral("30.Resumido.html"))->value(QStringLiteral("Informe"));
        QStringList told;
        module()->setMessageHandler([&told](const QString &text, TDataModuleMain::MessageKind kind) {
            if (kind == TDataModuleMain::mkConfirmYesNo || kind == TDataModuleMain::mkConfirmYesNoCancel)
                return 6;
            told << text;
            return 1;
        });
        module()->AzureConnectionInfo.tableEndpoint = QStringLiteral("http://127.0.0.1:9/devstoreaccount1");
        QPointer<TFormPreview> guarded(preview);

        preview->ActionEditar->trigger();
        preview->MemoCode->setPlainText(QStringLiteral("<p>Sin nube</p>"));
        preview->ActionGuardar->trigger();
        QCOMPARE(localReport(QStringLiteral("30.Resumido.html")), stored);
        QCOMPARE(preview->MemoCode->toPlainText(), QStringLiteral("<p>Sin nube</p>"));
        preview->ActionCerrarEditor->trigger();
        FileDialogAnswer::next(QStringLiteral("Copia"));
        preview->ActionCopiarInforme->trigger();
        QCOMPARE(m_module->count(QStringLiteral("SELECT COUNT(*) FROM INFORMES WHERE Nombre = '30.Copia.html'")), 0);
        QCOMPARE(preview->UniTreeView->topLevelItem(0)->childCount(), 1);
        preview->ActionEliminarInforme->trigger();
        QCOMPARE(localReport(QStringLiteral("30.Resumido.html")), stored);
        QCOMPARE(preview->UniTreeView->topLevelItem(0)->childCount(), 1);
        // Closing with "Sí" to saving the edits keeps the window while they are not saved.
        QVERIFY(!preview->close());
        QVERIFY(guarded);

        module()->AzureConnectionInfo = LocalCloudStore::settings();
        module()->setMessageHandler([](const QString &, TDataModuleMain::MessageKind) { return 1; });
        QCOMPARE(told.size(), 4);
        for (const QString &message : std::as_const(told))
            QVERIFY2(message.startsWith(QStringLiteral("No se ha guardado el registro en la nube")), qPrintable(message));
        QCOMPARE(cloudReport(cloudReports(), QStringLiteral("30.Resumido.html"))->value(QStringLiteral("Informe")), inCloud);
    }

    // A copy whose answer and the check of it are lost, made again under the same name, is one model, and it
    // holds the text of the copy made again.
    void copyWithoutAnswerMadeOnce_data()
    {
        QTest::addColumn<QString>("editedBetween");
        QTest::newRow("same text") << QString();
        QTest::newRow("text edited before copying again") << QStringLiteral("<p>Corregido</p>");
    }
    void copyWithoutAnswerMadeOnce()
    {
        QFETCH(QString, editedBetween);
        TFormPreview *preview = open(QStringLiteral("30"));
        QVERIFY(preview);
        preview->ActionInformes->trigger();
        clickModel(preview, QStringLiteral("Resumido"));
        FaultProxy proxy(LocalCloudStore::settings().tableEndpoint);
        proxy.failAt("POST /devstoreaccount1/INFORMES ", 1, FaultProxy::Fault::Reset);
        proxy.failAt("GET /devstoreaccount1/INFORMES()", 1, FaultProxy::Fault::Reset);
        module()->AzureConnectionInfo.tableEndpoint = proxy.url();
        QStringList told;
        module()->setMessageHandler([&told](const QString &text, TDataModuleMain::MessageKind kind) {
            told << text;
            return kind == TDataModuleMain::mkConfirmYesNo ? 6 : 1;
        });
        const QString name = QStringLiteral("30.Perdida.html");
        const auto liveCopies = [&] {
            int live = 0;
            for (const CloudRow &row : cloudReports())
                live += row.value(QStringLiteral("Nombre")) == name && row.value(QStringLiteral("Deleted")) != QLatin1String("true");
            return live;
        };

        FileDialogAnswer::next(QStringLiteral("Perdida"));
        preview->ActionCopiarInforme->trigger();
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().startsWith(QStringLiteral("No se sabe si el registro se ha guardado")), qPrintable(told.first()));
        QCOMPARE(liveCopies(), 1);
        if (!editedBetween.isEmpty())
            preview->MemoCode->setPlainText(editedBetween);
        const QString text = preview->MemoCode->toPlainText();
        FileDialogAnswer::next(QStringLiteral("Perdida"));
        preview->ActionCopiarInforme->trigger();
        QVERIFY2(told.size() == 1, qPrintable(told.join(QLatin1Char('\n'))));
        QCOMPARE(liveCopies(), 1);
        QCOMPARE(cloudReport(cloudReports(), name)->value(QStringLiteral("Informe")), text);
        QCOMPARE(m_module->count(QStringLiteral("SELECT COUNT(*) FROM INFORMES WHERE Nombre = '30.Perdida.html'")), 1);
        QCOMPARE(localReport(name), text);
        QCOMPARE(preview->UniTreeView->currentItem()->text(0), QStringLiteral("Perdida"));

        module()->AzureConnectionInfo = LocalCloudStore::settings();
        preview->ActionEliminarInforme->trigger();
        module()->setMessageHandler([](const QString &, TDataModuleMain::MessageKind) { return 1; });
        QCOMPARE(liveCopies(), 0);
    }
};

QTEST_MAIN(TestFormPreview)
#include "tst_formpreview.moc"

/*
 * Tests the script host TQScript against one data module fixture that is kept for the whole run.
 * initTestCase builds the fixture in a temporary folder and sends its messages to m_shown. It also
 * creates CUENTAS with two rows, which later tests read and must leave as they found them. Each
 * test compiles a source and runs routines by name with one string argument. It then checks
 * results, exceptions, shown messages, the database and the windows the script touched. The local
 * TQDBFormListPrueba is a bare widget, used only as a class that scripts cannot name until it is
 * registered.
 */
#include "DataModuleFixture.h"
#include "DataModuleWidgets.h"
#include "RunMonitorStopper.h"
#include "ScriptCompileError.h"
#include "ScriptEngine.h"
#include "ScriptRuntimeError.h"
#include "ScriptStoppedError.h"
#include "TClientDataSet.h"
#include "TFDConnection.h"
#include "TFDQuery.h"
#include "TFDTable.h"
#include "TFormRegistry.h"
#include "TQScript.h"
#include "TScriptForm.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// A list window class as the application registers them.
class TQDBFormListPrueba : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};

class TestQScript : public QObject {
    Q_OBJECT
    QTemporaryDir m_data;
    std::unique_ptr<DataModuleFixture> m_fixture;
    // The message handler gives this answer to every message that is not mkPlain. functions sets
    // it to 7, which its "confirmation" row expects back from qMsg, and it stays 7 for the tests
    // that run after it.
    int m_confirmAnswer = 6;
    // Holds the text of each message the data module shows, in order. init empties it before every
    // test, so counts and contents belong to one test only.
    QStringList m_shown;

    // Compiles the source in a fresh TQScript and runs one routine, so no globals or hooks carry
    // over from one call to the next. A compile error escapes as ScriptCompileError.
    QVariant run(const QString &source, const QString &routine, const QString &argument = QString())
    {
        TQScript script;
        script.CompileScript(source);
        return script.ExecScript(routine, argument);
    }

private slots:
    void initTestCase()
    {
        DataModuleWidgets::Register();
        // The data module lives in m_data's temporary folder and is shared by all tests, so rows
        // changed by one test are seen by the next.
        m_fixture = std::make_unique<DataModuleFixture>(m_data.path());
        (*m_fixture)->setMessageHandler([this](const QString &text, TDataModuleMain::MessageKind kind) {
            // Every shown message is recorded, whatever its kind.
            m_shown << text;
            // Plain messages answer 1 and any other kind answers m_confirmAnswer; this answer is
            // what qMsg returns to the script.
            return kind == TDataModuleMain::mkPlain ? 1 : m_confirmAnswer;
        });
        TFDConnection *db = (*m_fixture)->FDConnectionLocal;
        db->ExecSQL(QStringLiteral("CREATE TABLE CUENTAS(RowKey NVARCHAR(255) PRIMARY KEY, ID_CUENTAS NVARCHAR(255), Saldo FLOAT)"));
        // The two rows are RowKey 1 'Banco' with Saldo 10 and RowKey 2 'Caja' with Saldo 4.
        // datasetsAndObjects, queryAsScriptsUseIt, scriptSqlIsRestricted and
        // activeFormHeldInAnInteger depend on exactly these rows.
        db->ExecSQL(QStringLiteral("INSERT INTO CUENTAS VALUES ('1', 'Banco', 10), ('2', 'Caja', 4)"));
    }

    void init() { m_shown.clear(); }

    void functions_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QVariant>("expected");
        // With no digit count, rounding keeps two decimals and rounds halves away from zero, so
        // 2.345 gives 2.35 and -2.345 gives -2.35.
        QTest::newRow("round default digits") << "qRound(2.345)" << QVariant(2.35);
        QTest::newRow("round negative") << "qRound(-2.345)" << QVariant(-2.35);
        // 1.005 to two digits must give 1.01, even though the double nearest 1.005 lies just below
        // it. A negative count rounds to powers of ten, so -2 turns 1234.5 into 1200.
        QTest::newRow("round two digits") << "qRound(1.005, 2)" << QVariant(1.01);
        QTest::newRow("round to hundreds") << "qRound(1234.5, -2)" << QVariant(1200.0);
        // Replacement is case-sensitive, so 'Abc' is left alone. With the third argument left out
        // the match is removed, and 'abc' becomes 'ac'.
        QTest::newRow("replace with case") << "qReplace('Abc abc', 'abc', 'x')" << QVariant(QStringLiteral("Abc x"));
        QTest::newRow("replace without last argument") << "qReplace('abc', 'b')" << QVariant(QStringLiteral("ac"));
        // EncodeDate builds a date and DaysInMonth counts the days of its month: 29 in the leap
        // year 2024, 28 in 2023.
        QTest::newRow("days in leap February") << "DaysInMonth(EncodeDate(2024, 2, 10))" << QVariant(29);
        QTest::newRow("days in February") << "DaysInMonth(EncodeDate(2023, 2, 10))" << QVariant(28);
        QTest::newRow("localize") << "qLocalize('Hola')" << QVariant(QStringLiteral("Hola"));
        // A second argument of 1 makes a plain message, answered 1. An argument of 0 makes another
        // kind, answered with m_confirmAnswer, which functions sets to 7.
        QTest::newRow("plain message") << "qMsg('Aviso', 1)" << QVariant(1);
        QTest::newRow("confirmation") << "qMsg('¿Seguro?', 0)" << QVariant(7);
        // The six constants must exist as script names; only their sum, 11, is compared, through
        // its text.
        QTest::newRow("constants") << "mrOk + mrCancel + wsNormal + ScreenCenter + loCaseInsensitive + loPartialKey"
                                   << QVariant(11);
    }
    void functions()
    {
        QFETCH(QString, expression);
        QFETCH(QVariant, expected);
        m_confirmAnswer = 7;
        // Each expression becomes the Result of a one-line function F, so the row text must be a
        // Pascal expression.
        const QVariant value = run(QStringLiteral("function F: Variant; begin Result := %1; end;").arg(expression), QStringLiteral("F"));
        // Doubles are compared as numbers, with QCOMPARE's fuzzy tolerance. Every other row is
        // compared through its text, so an expected int 29 matches any returned type whose text is
        // "29".
        if (expected.typeId() == QMetaType::Double)
            QCOMPARE(value.toDouble(), expected.toDouble());
        else
            QCOMPARE(value.toString(), expected.toString());
    }

    void execScript()
    {
        // The main block only sets Calls, while Sin and Con are routines reached by name.
        const QString source = QStringLiteral(
            "var Calls: Integer;\n"
            "function Sin: Integer; begin Result := 41; end;\n"
            "function Con(s: String): String; begin Result := 'x' + s; end;\n"
            "begin Calls := 1; end.");
        TQScript script;
        QVERIFY(script.CompileScript(source));
        // An empty routine name runs the main block, which yields 0.
        QCOMPARE(script.ExecScript(QString(), QString()), QVariant(0));
        QCOMPARE(script.ExecScript(QStringLiteral("Sin"), QString()).toInt(), 41);
        // The string argument goes to Con's one parameter, so 'Field=ID' comes back as
        // 'xField=ID'.
        QCOMPARE(script.ExecScript(QStringLiteral("Con"), QStringLiteral("Field=ID")).toString(), QStringLiteral("xField=ID"));
        // A routine the source does not define is only reported when it is run, as a runtime
        // error.
        QVERIFY_THROWS_EXCEPTION(ScriptRuntimeError, script.ExecScript(QStringLiteral("NoExiste"), QString()));
        // FS() keeps the compiled source text unchanged.
        QCOMPARE(script.FS()->source(), source);
    }

    void compileErrorRaises()
    {
        TQScript script;
        // A syntax error throws ScriptCompileError instead of making CompileScript return false.
        QVERIFY_THROWS_EXCEPTION(ScriptCompileError, script.CompileScript(QStringLiteral("begin x := ; end.")));
    }

    void basicDialect()
    {
        // Basic syntax runs in the same host. Assigning to the function's name sets its result and
        // & joins strings, so 'ab' gives 'abab'.
        QCOMPARE(run(QStringLiteral("Function Doble(s)\n  Doble = s & s\nEnd Function\n"), QStringLiteral("Doble"), QStringLiteral("ab"))
                     .toString(),
                 QStringLiteral("abab"));
    }

    // Scripts see the data module's tables and queries, and the window's objects.
    void datasetsAndObjects()
    {
        // Cuentas is the module's table object, and scripts reach it by that name without
        // AddObject.
        TFDConnection *db = (*m_fixture)->FDConnectionLocal;
        (*m_fixture)->Cuentas->setTableName(QStringLiteral("CUENTAS"));
        (*m_fixture)->Cuentas->Open();

        // A plain QObject stands for the window, and its one child is the query named QueryMaster,
        // whose current row is the first one, 'Banco'. The expected result shows that
        // qGetCurrentValue(Lista, s) reads field s of that row.
        QObject window;
        auto *master = new TFDQuery(&window);
        master->setObjectName(QStringLiteral("QueryMaster"));
        master->setConnection(db);
        master->Open(QStringLiteral("SELECT * FROM CUENTAS"));

        TQScript script;
        script.AddObject(QStringLiteral("Lista"), &window);
        script.CompileScript(QStringLiteral(
            "function Subir(s: String): String;\n"
            "begin\n"
            "  Cuentas.Edit;\n"
            "  Cuentas.FieldByName('Saldo').AsFloat := Cuentas.FieldByName('Saldo').AsFloat + 5;\n"
            "  Cuentas.Post;\n"
            "  Result := qGetCurrentValue(Lista, s) + '/' + FloatToStr(Cuentas.FieldByName('Saldo').AsFloat);\n"
            "end;"));
        // Subir adds 5 to Banco's Saldo (10 + 5 = 15) and joins the result to the master's
        // ID_CUENTAS, giving 'Banco/15'.
        QCOMPARE(script.ExecScript(QStringLiteral("Subir"), QStringLiteral("ID_CUENTAS")).toString(), QStringLiteral("Banco/15"));
        // Post wrote through to the connection, not only to the dataset.
        QCOMPARE(db->ExecSQLScalar(QStringLiteral("SELECT Saldo FROM CUENTAS WHERE RowKey = '1'")).toDouble(), 15.0);
        // Restores the balance of 10 that later tests expect.
        db->ExecSQL(QStringLiteral("UPDATE CUENTAS SET Saldo = 10 WHERE RowKey = '1'"));
    }

    // Queries as scripts use them: SQL as a string list, indexed and default properties, Locate with sets.
    void queryAsScriptsUseIt()
    {
        // Query is a name every script sees without AddObject; the source builds its SQL line by
        // line.
        TQScript script;
        script.CompileScript(QStringLiteral(
            "function Leer: string;\n"
            "begin\n"
            "  Query.SQL.Clear;\n"
            "  Query.SQL.Add('SELECT ID_CUENTAS, Saldo FROM CUENTAS');\n"
            "  Query.SQL.Add('ORDER BY ID_CUENTAS');\n"
            "  Query.Open;\n"
            "  Result := Query.Fields[0].AsString + '/' + Query.FieldValues['Saldo'] + '/' + IntToStr(Query.Fields.Count) + '/' + Query['ID_CUENTAS'];\n"
            "  if Query.Locate('ID_CUENTAS', 'caja', [loCaseInsensitive]) then Result := Result + '/' + Query.FieldByName('Saldo').AsString;\n"
            "  if not Query.Locate('ID_CUENTAS', 'caja', []) then Result := Result + '/exacto';\n"
            "  Result := Result + '/' + Trim(Query.SQL.Text);\n"
            "  Query.Close;\n"
            "end;"));
        // Sorting by ID_CUENTAS puts Banco first, so Fields[0], FieldValues['Saldo'] (10), the
        // field count 2 and the default property Query['ID_CUENTAS'] all read that row. The
        // case-insensitive Locate of 'caja' moves to Caja and adds its Saldo 4, while the exact
        // Locate fails and adds 'exacto'. SQL.Text joins the two added lines with CR LF, and Trim
        // drops anything after the last one.
        QCOMPARE(script.ExecScript(QStringLiteral("Leer"), QString()).toString(),
                 QStringLiteral("Banco/10/2/Banco/4/exacto/SELECT ID_CUENTAS, Saldo FROM CUENTAS\r\nORDER BY ID_CUENTAS"));
    }

    // SQL that scripts run cannot reach files or change the connection; the program's own SQL can.
    void scriptSqlIsRestricted_data()
    {
        QTest::addColumn<QString>("sql");
        // The file that rows try to create or load lies in the test's temporary folder, so the
        // test can check afterwards that it was never made.
        const QString file = m_data.filePath(QStringLiteral("otro.db"));
        QTest::newRow("attach") << QStringLiteral("ATTACH DATABASE '%1' AS otro").arg(file);
        QTest::newRow("detach") << QStringLiteral("DETACH DATABASE otro");
        QTest::newRow("pragma") << QStringLiteral("PRAGMA journal_mode = OFF");
        QTest::newRow("pragma function") << QStringLiteral("SELECT * FROM pragma_database_list");
        QTest::newRow("vacuum into a file") << QStringLiteral("VACUUM INTO '%1'").arg(file);
        QTest::newRow("load extension") << QStringLiteral("SELECT load_extension('%1')").arg(file);
    }
    void scriptSqlIsRestricted()
    {
        QFETCH(QString, sql);
        TQScript script;
        // Ejecutar sends any statement through Query.ExecSQL. Contar checks that ordinary reads
        // still work after a refusal.
        script.CompileScript(QStringLiteral("procedure Ejecutar(s: string); begin Query.SQL.Text := s; Query.ExecSQL; end;\n"
                                            "function Contar: Integer; begin Query.Open('SELECT COUNT(*) AS N FROM CUENTAS'); Result := Query.Fields[0].AsInteger; Query.Close; end;"));
        try {
            // The statement must throw ScriptRuntimeError; reaching QFAIL means it ran.
            script.ExecScript(QStringLiteral("Ejecutar"), sql);
            QFAIL("the statement ran");
        } catch (const ScriptRuntimeError &error) {
            // The refusal is recognised by its Spanish text in any letter case, and the message is
            // printed when it does not match.
            QVERIFY2(error.message().contains(QStringLiteral("no está permitido"), Qt::CaseInsensitive), qPrintable(error.message()));
        }
        // Neither ATTACH nor VACUUM INTO may have left a file behind.
        QVERIFY(!QFileInfo::exists(m_data.filePath(QStringLiteral("otro.db"))));
        QCOMPARE(script.ExecScript(QStringLiteral("Contar"), QString()).toInt(), 2);
        TFDConnection *db = (*m_fixture)->FDConnectionLocal;
        db->ExecSQL(QStringLiteral("PRAGMA user_version = 7"));
        QCOMPARE(db->ExecSQLScalar(QStringLiteral("PRAGMA user_version")).toInt(), 7);
    }

    // File, connection and QObject members of the objects scripts see are not theirs.
    void hiddenMembers_data()
    {
        QTest::addColumn<QString>("statement");
        // Each statement names a member that must stay hidden: the connections of queries and
        // tables, file saving and loading on the client dataset, and the QObject and QWidget slots
        // deleteLater, hide, setStyleSheet and setParent.
        QTest::newRow("query connection") << "Query.Connection.Close";
        QTest::newRow("table connection") << "Cuentas.Connection := nil";
        QTest::newRow("save to file") << "Datos.SaveToFile('copia.xml')";
        QTest::newRow("load from file") << "Datos.LoadFromFile('copia.xml')";
        QTest::newRow("query deleteLater") << "Query.deleteLater";
        QTest::newRow("window hide") << "Ventana.hide";
        QTest::newRow("window style sheet") << "Ventana.setStyleSheet('')";
        QTest::newRow("window parent") << "Ventana.setParent(nil)";
    }
    void hiddenMembers()
    {
        QFETCH(QString, statement);
        // A client dataset and a script window are added under names of their own, alongside the
        // names every script already has.
        TClientDataSet data;
        TScriptForm window;
        TQScript script;
        script.AddObject(QStringLiteral("Datos"), &data);
        script.AddObject(QStringLiteral("Ventana"), &window);
        // Nombre reads members that stay visible, so the same script must still work after Probar
        // is refused.
        script.CompileScript(QStringLiteral("procedure Probar; begin %1; end;\nfunction Nombre: string; begin Result := Query.Name + Ventana.Caption; end;")
                                 .arg(statement));
        try {
            script.ExecScript(QStringLiteral("Probar"), QString());
            QFAIL("the member was reached");
        } catch (const ScriptRuntimeError &error) {
            // Hidden members fail as unknown, exactly as if they did not exist.
            QVERIFY2(error.message().startsWith(QLatin1String("Unknown member")), qPrintable(error.message()));
        }
        // Runs any pending deleteLater. Had Query.deleteLater gone through, Query would now be
        // destroyed before Nombre uses it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Caption reads the window title, so setting the title to '!' makes Nombre return
        // 'Query!'.
        window.setWindowTitle(QStringLiteral("!"));
        QCOMPARE(script.ExecScript(QStringLiteral("Nombre"), QString()).toString(), QStringLiteral("Query!"));
        // Query.Connection.Close must not have closed the shared connection.
        QVERIFY((*m_fixture)->FDConnectionLocal->Connected());
    }

    // The active window kept in an Integer is passed back where a window is expected.
    void activeFormHeldInAnInteger()
    {
        QWidget window;
        auto *master = new TFDQuery(&window);
        master->setObjectName(QStringLiteral("QueryMaster"));
        master->setConnection((*m_fixture)->FDConnectionLocal);
        // Descending RowKey puts 'Caja' (RowKey 2) first, which tells this query apart from the
        // Banco-first orders used elsewhere.
        master->Open(QStringLiteral("SELECT * FROM CUENTAS ORDER BY RowKey DESC"));
        window.show();
        window.activateWindow();
        // The script takes its window from qGetActiveForm, so the window must be shown and active
        // before the run.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        TQScript script;
        // The value of qGetActiveForm is kept in the Integer h and passed to qGetCurrentValue
        // where a window is expected.
        script.CompileScript(QStringLiteral("function Valor(s: string): string; var h: Integer; begin h := qGetActiveForm; Result := qGetCurrentValue(h, s); end;"));
        QCOMPARE(script.ExecScript(QStringLiteral("Valor"), QStringLiteral("ID_CUENTAS")).toString(), QStringLiteral("Caja"));
    }

    // Every run has a budget.
    void runawayScriptStops()
    {
        TQScript script;
        // A new script starts with kRunBudgetMsecs as its limit.
        QCOMPARE(script.FS()->timeLimit(), TQScript::kRunBudgetMsecs);
        // A 300 ms limit keeps the endless loop short.
        script.FS()->setTimeLimit(300);
        script.CompileScript(QStringLiteral("procedure Girar; begin while True do ; end;\nfunction Uno: Integer; begin Result := 1; end;"));
        try {
            script.ExecScript(QStringLiteral("Girar"), QString());
            QFAIL("not stopped");
        } catch (const ScriptStoppedError &error) {
            // Running past the limit throws ScriptStoppedError with this fixed message, not a
            // runtime error.
            QCOMPARE(error.message(), QStringLiteral("Script detenido"));
        }
        // A stopped run leaves the script usable for the next routine.
        QCOMPARE(script.ExecScript(QStringLiteral("Uno"), QString()).toInt(), 1);
    }

    // A long run shows a window after a second; its "Detener" stops the run.
    void userStopsLongRun()
    {
        TQScript script;
        script.CompileScript(QStringLiteral("procedure Girar; var i: Integer; begin repeat i := i + 1; until False; end;"));
        // The stopper stays alive for the whole run. Afterwards, clicked() must report that it
        // pressed the monitor's button.
        const RunMonitorStopper stopper;
        QVERIFY_THROWS_EXCEPTION(ScriptStoppedError, script.ExecScript(QStringLiteral("Girar"), QString()));
        QVERIFY(stopper.clicked());
        // Once the run has ended, no top-level window named ScriptRunMonitor may remain.
        for (QWidget *widget : QApplication::topLevelWidgets())
            QVERIFY(widget->objectName() != QLatin1String("ScriptRunMonitor"));
    }

    // A Basic script of main-block statements is Basic; its messages are shown.
    void basicMainBlock()
    {
        TQScript script;
        // The source has no function or procedure, only Basic statements with double-quoted
        // strings, and compiling it picks the Basic dialect.
        QVERIFY(script.CompileScript(QStringLiteral("Dim s\ns = qReplace(\"abc\", \"b\", \"x\")\nMsgBox s & \" \" & FormatNumber(1234.5, 1)")));
        QCOMPARE(script.FS()->dialect(), ScriptDialect::Basic);
        QCOMPARE(script.ExecScript(QString(), QString()), QVariant(0));
        // MsgBox goes through the message handler. 'abc' with b replaced by x is 'axc', and
        // FormatNumber(1234.5, 1) writes one decimal, with '.' grouping the thousands and ','
        // before the decimals.
        QCOMPARE(m_shown, QStringList{QStringLiteral("axc 1.234,5")});
    }

    // Registered list window classes are known to scripts as types.
    void listWindowClasses()
    {
        const QString source = QStringLiteral(
            "function EsLista: Boolean; var L: TQDBFormListPrueba; begin Result := Lista is TQDBFormListPrueba; end;");
        // The same window object serves both attempts; only the registration differs between them.
        TQDBFormListPrueba window;
        {
            // Before registration, the type name in the var declaration and in the is test is
            // unknown, so compiling fails. This script is destroyed at the end of the block.
            TQScript script;
            script.AddObject(QStringLiteral("Lista"), &window);
            QVERIFY_THROWS_EXCEPTION(ScriptCompileError, script.CompileScript(source));
        }
        TFormRegistry::RegisterClass<TQDBFormListPrueba>();
        TQScript script;
        script.AddObject(QStringLiteral("Lista"), &window);
        // After registration the same source compiles, and Lista is recognised as that class.
        QVERIFY(script.CompileScript(source));
        QVERIFY(script.ExecScript(QStringLiteral("EsLista"), QString()).toBool());
    }

    // A script routine answers the close query of a window.
    void closeQuery()
    {
        // The form is made on the heap and shown, so that close() runs its close query.
        auto *form = new TScriptForm();
        TQScript script;
        script.AddObject(QStringLiteral("Ventana"), form);
        // Permitir is a script global that keeps its value between ExecScript calls. Enganchar
        // sets it from its argument and hooks PuedeCerrar as the form's close query.
        script.CompileScript(QStringLiteral(
            "var Permitir: Boolean;\n"
            "procedure PuedeCerrar(Sender: TObject; var CanClose: Boolean); begin CanClose := Permitir; end;\n"
            "procedure Enganchar(s: String); begin Permitir := s = 'si'; Ventana.OnCloseQuery := @PuedeCerrar; end;"));
        script.ExecScript(QStringLiteral("Enganchar"), QStringLiteral("no"));
        form->show();
        // With Permitir false the handler refuses, so close() returns false and the form stays
        // visible.
        QVERIFY(!form->close());
        QVERIFY(form->isVisible());
        // Running Enganchar again with 'si' flips the global, and the form then closes.
        script.ExecScript(QStringLiteral("Enganchar"), QStringLiteral("si"));
        QVERIFY(form->close());
    }

    // A window hooked by a script that is gone, or whose routine fails, still closes.
    void closeQueryWithoutWorkingScript()
    {
        // Falla refuses and then raises, while Nunca always refuses; Enganchar hooks one of them
        // depending on its argument.
        const QString source = QStringLiteral(
            "procedure Falla(Sender: TObject; var CanClose: Boolean); begin CanClose := False; raise Exception.Create('fallo'); end;\n"
            "procedure Nunca(Sender: TObject; var CanClose: Boolean); begin CanClose := False; end;\n"
            "procedure Enganchar(s: string); begin if s = 'falla' then Ventana.OnCloseQuery := @Falla else Ventana.OnCloseQuery := @Nunca; end;");
        auto *gone = new TScriptForm();
        {
            // This script is destroyed at the end of the block, while the form's close query still
            // points at Nunca.
            TQScript script;
            script.AddObject(QStringLiteral("Ventana"), gone);
            script.CompileScript(source);
            script.ExecScript(QStringLiteral("Enganchar"), QStringLiteral("nunca"));
        }
        gone->show();
        // With its script gone, the hook no longer refuses, and the form closes.
        QVERIFY(gone->close());

        auto *failing = new TScriptForm();
        TQScript script;
        script.AddObject(QStringLiteral("Ventana"), failing);
        script.CompileScript(source);
        script.ExecScript(QStringLiteral("Enganchar"), QStringLiteral("falla"));
        failing->show();
        // The raised exception does not block closing.
        QVERIFY(failing->close());
        // The error is shown once through the message handler, and its text carries 'fallo'.
        QCOMPARE(m_shown.size(), 1);
        QVERIFY(m_shown.first().contains(QLatin1String("fallo")));
    }
};

QTEST_MAIN(TestQScript)
#include "tst_qscript.moc"

/*
 * Exercises the script host: each test compiles source with TQScript::CompileScript and calls a
 * routine by name through ExecScript, passing at most one string argument. A single data module
 * fixture, created in initTestCase, serves every test. Its message handler answers plain messages
 * with 1 and every other kind with m_confirmAnswer, so script calls to qMsg get fixed answers. The
 * tests cover built-in functions, compile and runtime errors, a second dialect, data module
 * datasets and added objects, registered window classes, and a script handler for a window's close
 * query.
 */
#include "DataModuleFixture.h"
#include "ScriptCompileError.h"
#include "ScriptEngine.h"
#include "ScriptRuntimeError.h"
#include "TFDConnection.h"
#include "TFDQuery.h"
#include "TFDTable.h"
#include "TFormRegistry.h"
#include "TQScript.h"
#include "TScriptForm.h"

#include <QApplication>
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
    // Declared after m_data, so it is destroyed before the temporary directory it lives in.
    std::unique_ptr<DataModuleFixture> m_fixture;
    // The answer the handler gives for any message kind other than mkPlain. functions sets it
    // before each row.
    int m_confirmAnswer = 6;

    // Uses a fresh TQScript per call, so globals of one source never reach another. A
    // ScriptCompileError from CompileScript propagates to the calling test.
    QVariant run(const QString &source, const QString &routine, const QString &argument = QString())
    {
        TQScript script;
        script.CompileScript(source);
        return script.ExecScript(routine, argument);
    }

private slots:
    void initTestCase()
    {
        m_fixture = std::make_unique<DataModuleFixture>(m_data.path());
        (*m_fixture)->setMessageHandler([this](const QString &, TDataModuleMain::MessageKind kind) {
            // The lambda captures this and reads m_confirmAnswer when called, so changing the
            // member later changes the answer.
            return kind == TDataModuleMain::mkPlain ? 1 : m_confirmAnswer;
        });
    }

    void functions_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QVariant>("expected");
        // qRound defaults to two digits and rounds halves away from zero: 2.345 gives 2.35 and
        // -2.345 gives -2.35. 1.005 gives 1.01. A negative digit count rounds left of the point,
        // so 1234.5 becomes 1200.
        QTest::newRow("round default digits") << "qRound(2.345)" << QVariant(2.35);
        QTest::newRow("round negative") << "qRound(-2.345)" << QVariant(-2.35);
        QTest::newRow("round two digits") << "qRound(1.005, 2)" << QVariant(1.01);
        QTest::newRow("round to hundreds") << "qRound(1234.5, -2)" << QVariant(1200.0);
        // The match is case-sensitive: 'Abc' stays and only the lowercase 'abc' becomes x. Without
        // a third argument the match is deleted.
        QTest::newRow("replace with case") << "qReplace('Abc abc', 'abc', 'x')" << QVariant(QStringLiteral("Abc x"));
        QTest::newRow("replace without last argument") << "qReplace('abc', 'b')" << QVariant(QStringLiteral("ac"));
        QTest::newRow("days in leap February") << "DaysInMonth(EncodeDate(2024, 2, 10))" << QVariant(29);
        QTest::newRow("days in February") << "DaysInMonth(EncodeDate(2023, 2, 10))" << QVariant(28);
        QTest::newRow("localize") << "qLocalize('Hola')" << QVariant(QStringLiteral("Hola"));
        // As the rows expect, kind 1 is answered as a plain message with 1, and kind 0 gets
        // m_confirmAnswer, which is 7 here.
        QTest::newRow("plain message") << "qMsg('Aviso', 1)" << QVariant(1);
        QTest::newRow("confirmation") << "qMsg('¿Seguro?', 0)" << QVariant(7);
        // Only the sum of these constants is checked.
        QTest::newRow("constants") << "mrOk + mrCancel + wsNormal + ScreenCenter + loCaseInsensitive + loPartialKey"
                                   << QVariant(11);
    }
    void functions()
    {
        QFETCH(QString, expression);
        QFETCH(QVariant, expected);
        // Set on every row so that the confirmation row gets 7 from the handler.
        m_confirmAnswer = 7;
        const QVariant value = run(QStringLiteral("function F: Variant; begin Result := %1; end;").arg(expression), QStringLiteral("F"));
        // Doubles go through QCOMPARE's fuzzy double comparison. Every other type, integers
        // included, is compared as text.
        if (expected.typeId() == QMetaType::Double)
            QCOMPARE(value.toDouble(), expected.toDouble());
        else
            QCOMPARE(value.toString(), expected.toString());
    }

    void execScript()
    {
        const QString source = QStringLiteral(
            "var Calls: Integer;\n"
            "function Sin: Integer; begin Result := 41; end;\n"
            "function Con(s: String): String; begin Result := 'x' + s; end;\n"
            "begin Calls := 1; end.");
        TQScript script;
        QVERIFY(script.CompileScript(source));
        // An empty routine name runs the main block, and the call is expected to return 0.
        QCOMPARE(script.ExecScript(QString(), QString()), QVariant(0));
        QCOMPARE(script.ExecScript(QStringLiteral("Sin"), QString()).toInt(), 41);
        // The argument string reaches the routine's single parameter unchanged.
        QCOMPARE(script.ExecScript(QStringLiteral("Con"), QStringLiteral("Field=ID")).toString(), QStringLiteral("xField=ID"));
        // Calling a routine that does not exist throws ScriptRuntimeError rather than returning an
        // empty value.
        QVERIFY_THROWS_EXCEPTION(ScriptRuntimeError, script.ExecScript(QStringLiteral("NoExiste"), QString()));
        QCOMPARE(script.FS()->source(), source);
    }

    void compileErrorRaises()
    {
        TQScript script;
        // Syntax errors are thrown from CompileScript as ScriptCompileError.
        QVERIFY_THROWS_EXCEPTION(ScriptCompileError, script.CompileScript(QStringLiteral("begin x := ; end.")));
    }

    void basicDialect()
    {
        // A Function ... End Function source, with assignment to the function name and & for
        // joining, compiles through the same CompileScript.
        QCOMPARE(run(QStringLiteral("Function Doble(s)\n  Doble = s & s\nEnd Function\n"), QStringLiteral("Doble"), QStringLiteral("ab"))
                     .toString(),
                 QStringLiteral("abab"));
    }

    // Scripts see the data module's tables and queries, and the window's objects.
    void datasetsAndObjects()
    {
        // Cuentas is the fixture's own table dataset. Pointing it at CUENTAS and opening it lets
        // the script use it by name.
        TFDConnection *db = (*m_fixture)->FDConnectionLocal;
        db->ExecSQL(QStringLiteral("CREATE TABLE CUENTAS(RowKey NVARCHAR(255) PRIMARY KEY, ID_CUENTAS NVARCHAR(255), Saldo FLOAT)"));
        db->ExecSQL(QStringLiteral("INSERT INTO CUENTAS VALUES ('1', 'Banco', 10)"));
        (*m_fixture)->Cuentas->setTableName(QStringLiteral("CUENTAS"));
        (*m_fixture)->Cuentas->Open();

        QObject window;
        // The query named QueryMaster is a child of the window and stands on the Banco row. The
        // script reads ID_CUENTAS through the window object added as Lista.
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
        // A balance of 10 plus 5 gives 15, joined after Banco and a slash.
        QCOMPARE(script.ExecScript(QStringLiteral("Subir"), QStringLiteral("ID_CUENTAS")).toString(), QStringLiteral("Banco/15"));
        // Reading the table directly shows that the Post inside the script reached the database.
        QCOMPARE(db->ExecSQLScalar(QStringLiteral("SELECT Saldo FROM CUENTAS")).toDouble(), 15.0);
    }

    // Registered list window classes are known to scripts as types.
    void listWindowClasses()
    {
        const QString source = QStringLiteral(
            "function EsLista: Boolean; var L: TQDBFormListPrueba; begin Result := Lista is TQDBFormListPrueba; end;");
        // Declared before both scripts, so it outlives them.
        TQDBFormListPrueba window;
        {
            TQScript script;
            script.AddObject(QStringLiteral("Lista"), &window);
            // Before registration the type name is unknown, so the same source must fail to
            // compile.
            QVERIFY_THROWS_EXCEPTION(ScriptCompileError, script.CompileScript(source));
        }
        // After this call the unchanged source compiles, and the is test holds for the window.
        TFormRegistry::RegisterClass<TQDBFormListPrueba>();
        TQScript script;
        script.AddObject(QStringLiteral("Lista"), &window);
        QVERIFY(script.CompileScript(source));
        QVERIFY(script.ExecScript(QStringLiteral("EsLista"), QString()).toBool());
    }

    // A script routine answers the close query of a window.
    void closeQuery()
    {
        auto *form = new TScriptForm();
        TQScript script;
        script.AddObject(QStringLiteral("Ventana"), form);
        script.CompileScript(QStringLiteral(
            "var Permitir: Boolean;\n"
            "procedure PuedeCerrar(Sender: TObject; var CanClose: Boolean); begin CanClose := Permitir; end;\n"
            "procedure Enganchar(s: String); begin Permitir := s = 'si'; Ventana.OnCloseQuery := @PuedeCerrar; end;"));
        // With 'no', Permitir is false and the handler is attached, so close() is refused and the
        // form stays visible.
        script.ExecScript(QStringLiteral("Enganchar"), QStringLiteral("no"));
        form->show();
        QVERIFY(!form->close());
        QVERIFY(form->isVisible());
        // Running the routine again sets Permitir to true. The handler reads the global when the
        // close query comes, so this close succeeds.
        script.ExecScript(QStringLiteral("Enganchar"), QStringLiteral("si"));
        QVERIFY(form->close());
    }
};

// Uses the full application rather than the GUI-less form, since these tests create widgets and
// show a window.
QTEST_MAIN(TestQScript)
#include "tst_qscript.moc"

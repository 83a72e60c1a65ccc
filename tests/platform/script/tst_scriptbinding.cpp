/*
 * Checks how scripts reach host QObjects through ScriptEngine: properties, invokable methods,
 * slots, child objects found by objectName, host functions, event adapters, stop requests and
 * message hooks. init gives each test a fresh engine and a fresh TestDataSet. The dataset is added
 * both as a component and under the name Other, and the "write then read" row shows that Diario
 * and Other reach the same object. Most tests compile source through the compile helper, then call
 * a routine by name or run the main block. They then compare the text result or the state the
 * script left on the dataset.
 */
#include "ScriptCompileError.h"
#include "ScriptEngine.h"
#include "ScriptStoppedError.h"

#include <QDateTime>
#include <QTest>

#include <thread>

// A field of a dataset: the script reads and writes it through properties.
class TestField : public QObject {
    Q_OBJECT
    Q_PROPERTY(double AsFloat READ asFloat WRITE setAsFloat)
    Q_PROPERTY(QString AsString READ asString WRITE setAsString)

public:
    // Q_INVOKABLE makes the constructor visible to the meta-object; the "created object" row
    // builds a TestField with TestField.Create after init registers this class with true.
    Q_INVOKABLE explicit TestField(QObject *parent = nullptr) : QObject(parent) {}
    double asFloat() const { return m_value; }
    void setAsFloat(double value) { m_value = value; }
    QString asString() const { return QString::number(m_value); }
    void setAsString(const QString &value) { m_value = value.toDouble(); }

private:
    // The one value behind both AsFloat and AsString, so writing either property changes what the
    // other reads.
    double m_value = 0;
};

// A dataset with fields as children, a few properties, methods and a slot.
class TestDataSet : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Caption MEMBER m_caption)
    Q_PROPERTY(int RecordCount READ recordCount)
    Q_PROPERTY(bool Active MEMBER m_active)
    Q_PROPERTY(QDateTime Stamp MEMBER m_stamp)

public:
    explicit TestDataSet(QObject *parent = nullptr) : QObject(parent)
    {
        // Scripts name the dataset by this objectName, and the children Importe and Saldo are what
        // findChild and the "child by name" and "with statement" rows reach.
        setObjectName(QStringLiteral("Diario"));
        for (const char *name : {"Importe", "Saldo"})
            (new TestField(this))->setObjectName(QLatin1String(name));
    }
    // Fixed at 7, which is where the 7 in "Journal7" and "w70" comes from.
    int recordCount() const { return 7; }
    Q_INVOKABLE TestField *FieldByName(const QString &name) const
    {
        // findChild searches the children by objectName; a missing name throws, and the "host
        // error caught" row expects this message text as ExceptionMessage.
        auto *field = findChild<TestField *>(name);
        if (!field)
            throw std::runtime_error("Field not found: " + name.toStdString());
        return field;
    }
    // Two overloads that differ in argument count: the script call Sum(2, 3) must pick this one
    // and give 5, while three text arguments give "abc".
    Q_INVOKABLE int Sum(int a, int b) const { return a + b; }
    Q_INVOKABLE QString Sum(const QString &a, const QString &b, const QString &c) const { return a + b + c; }

public slots:
    // Counts calls so tests can check that both the bare Diario.Post and Diario.Post() reach the
    // slot.
    void Post() { ++posts; }

public:
    // Public so tests can read posts and change m_caption directly between script calls.
    int posts = 0;
    QString m_caption = QStringLiteral("Journal");
    bool m_active = true;
    // The "date-time property" row reads Stamp before it assigns a new date, so its expected text
    // is this starting value.
    QDateTime m_stamp = QDateTime(QDate(2024, 5, 6), QTime(7, 30));
};

class TestScriptBinding : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void members_data();
    void members();
    void fieldWriteThroughReturnedObject();
    void basicReachesObjects();
    void deletedObjectIsNil();
    void hostFunctionsWithOptionalLastArgument();
    void eventAdapterGetsRoutineName();
    void instructionLimitStopsEndlessLoop();
    void stopRequestFromAnotherThread();
    void messagesGoToHook();

private:
    void compile(const QString &source);

    // Declared before the dataset, but cleanup resets it first so the engine is gone before the
    // object it was given.
    std::unique_ptr<ScriptEngine> m_engine;
    std::unique_ptr<TestDataSet> m_dataSet;
};

void TestScriptBinding::init()
{
    m_engine = std::make_unique<ScriptEngine>();
    m_dataSet = std::make_unique<TestDataSet>();
    // Only TestField is registered with true, and it is the class the "created object" row creates
    // and frees from script.
    m_engine->registerClass(&TestField::staticMetaObject, true);
    m_engine->registerClass(&TestDataSet::staticMetaObject, false);
    // The same dataset is registered twice, as a component and as the named object Other.
    m_engine->addComponent(m_dataSet.get());
    m_engine->addObject(QStringLiteral("Other"), m_dataSet.get());
}

void TestScriptBinding::cleanup()
{
    // Destroy the engine before the dataset it points to.
    m_engine.reset();
    m_dataSet.reset();
}

// Compile errors surface as exceptions from compile and fail the calling test.
void TestScriptBinding::compile(const QString &source)
{
    m_engine->setSource(source);
    m_engine->compile();
}

void TestScriptBinding::members_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("expected");

    QTest::newRow("read properties") << "Result := Diario.Caption + IntToStr(Diario.RecordCount);" << "Journal7";
    QTest::newRow("write then read") << "Diario.Caption := 'Caja'; Diario.Active := False; Result := Other.Caption + BoolToText(Diario.Active);"
                                     << "CajaFalse";
    QTest::newRow("case-insensitive members") << "diario.CAPTION := 'x'; Result := DIARIO.caption;" << "x";
    QTest::newRow("name is objectName") << "Result := Diario.Name + '/' + Diario.FieldByName('Saldo').Name;" << "Diario/Saldo";
    QTest::newRow("overload by argument count") << "Result := IntToStr(Diario.Sum(2, 3)) + Diario.Sum('a', 'b', 'c');" << "5abc";
    QTest::newRow("returned object") << "Diario.FieldByName('Importe').AsFloat := 2.5; Result := Diario.FieldByName('Importe').AsString;" << "2.5";
    QTest::newRow("child by name") << "Diario.Saldo.AsFloat := 4; Result := FloatToStr(Diario.FieldByName('Saldo').AsFloat * 2);" << "8";
    QTest::newRow("object variable") << "var Fld: TestField; begin Fld := Diario.Importe; Fld.AsString := '7'; Result := Fld.AsString; end" << "7";
    QTest::newRow("slot without parentheses") << "Diario.Post; Diario.Post(); Result := 'ok';" << "ok";
    QTest::newRow("date-time property") << "Result := FormatDateTime('yyyy-mm-dd hh:nn', Diario.Stamp);"
                                           " Diario.Stamp := EncodeDate(2020, 1, 2);" << "2024-05-06 07:30";
    QTest::newRow("with statement") << "with Diario do begin Caption := 'w'; Result := Caption + IntToStr(RecordCount) + Importe.AsString; end;"
                                    << "w70";
    QTest::newRow("class name and is") << "Result := Diario.ClassName; if Diario.Importe is TestField then Result := Result + '+';"
                                       << "TestDataSet+";
    QTest::newRow("created object") << "Fld := TestField.Create; Fld.AsFloat := 2; Result := FloatToStr(Fld.AsFloat * 2); Fld.Free;"
                                    << "4";
    QTest::newRow("host error caught") << "try Diario.FieldByName('Nope'); except Result := ExceptionMessage; end;" << "Field not found: Nope";
    QTest::newRow("nil object") << "Fld := nil; try Result := Fld.AsString; except Result := ExceptionMessage; end;"
                                << "Access to a nil object ('AsString')";
}

void TestScriptBinding::members()
{
    QFETCH(QString, body);
    QFETCH(QString, expected);
    // Rows starting with var carry their own declarations and begin..end, so they are used as they
    // are; every other body is wrapped, e.g. "Result := 'ok';" becomes "begin Result := 'ok';
    // end".
    const QString function = body.startsWith(QLatin1String("var")) ? body : QStringLiteral("begin %1 end").arg(body);
    // BoolToText is compiled with every row because the "write then read" body calls it; the
    // trailing ";" closes function F.
    compile(QStringLiteral("function BoolToText(b: Boolean): String; begin if b then Result := 'True' else Result := 'False'; end;\n"
                           "function F: String;\n%1;").arg(function));
    QCOMPARE(m_engine->call(QStringLiteral("F")).toText(), expected);
}

void TestScriptBinding::fieldWriteThroughReturnedObject()
{
    // The script writes through the TestField object that FieldByName returns, and the test then
    // reads that field on the host side.
    compile(QStringLiteral("begin\n  Diario.FieldByName('Importe').AsFloat := 3;\n  Diario.Post;\nend."));
    m_engine->runMain();
    QCOMPARE(m_dataSet->FieldByName(QStringLiteral("Importe"))->asFloat(), 3.0);
    QCOMPARE(m_dataSet->posts, 1);
}

void TestScriptBinding::basicReachesObjects()
{
    // In Basic, fld.AsString gives "3" and Diario.Sum(1, 2) gives 3, so the expected text is
    // "Journal" + "3" + "3"; the bare Diario.Post and the Call form count as two posts.
    m_engine->setDialect(ScriptDialect::Basic);
    compile(QStringLiteral("Function F()\n  Set fld = Diario.FieldByName(\"Importe\")\n  fld.AsFloat = 3\n  Diario.Post\n"
                           "  Call Diario.Post()\n  If Diario.Importe Is fld Then F = Diario.Caption & fld.AsString & Diario.Sum(1, 2)\n"
                           "End Function"));
    QCOMPARE(m_engine->call(QStringLiteral("F")).toText(), QStringLiteral("Journal33"));
    QCOMPARE(m_dataSet->posts, 2);
}

void TestScriptBinding::deletedObjectIsNil()
{
    compile(QStringLiteral("function F: String;\nbegin\n  Result := Diario.Caption;\nend;"));
    m_dataSet.reset();
    try {
        m_engine->call(QStringLiteral("F"));
        QFAIL("no runtime error");
    } catch (const ScriptRuntimeError &error) {
        QVERIFY2(error.message().contains(QLatin1String("nil object")), qPrintable(error.message()));
        QCOMPARE(error.line(), 3);
    }
}

void TestScriptBinding::hostFunctionsWithOptionalLastArgument()
{
    QList<int> counts;
    // Declared with two parameters and true, and the script calls it with one argument and with
    // two; counts records how many arguments each call received.
    m_engine->defineFunction(QStringLiteral("qRound"), 2, true, ScriptValue::Type::Float, [&](QList<ScriptValue> &args) {
        counts.append(int(args.size()));
        // Without a second argument the scale is 10^2: 2.345 * 100 = 234.5, rounded to 235,
        // divided back to 2.35. With -2 the scale is 0.01: 1234.5 * 0.01 = 12.345, rounded to 12,
        // and 12 / 0.01 gives 1200.
        const double scale = std::pow(10.0, double(args.size() > 1 ? args[1].toInt() : 2));
        return ScriptValue(std::round(args[0].toFloat() * scale) / scale);
    });
    // Returns an empty ScriptValue, which the script is expected to join as empty text, giving
    // "[]".
    m_engine->defineFunction(QStringLiteral("qLocalize"), 1, false, ScriptValue::Type::Text, [](QList<ScriptValue> &) { return ScriptValue(); });
    // Returns 3.0 from a function declared Integer; the script calls it without parentheses and
    // IntToStr writes "3".
    m_engine->defineFunction(QStringLiteral("qCount"), 0, false, ScriptValue::Type::Integer, [](QList<ScriptValue> &) { return ScriptValue(3.0); });
    compile(QStringLiteral("function F: String; begin Result := FloatToStr(qRound(2.345)) + ' ' + FloatToStr(qRound(1234.5, -2)) + ' ['"
                           " + qLocalize('x') + '] ' + IntToStr(qCount); end;"));
    QCOMPARE(m_engine->call(QStringLiteral("F")).toText(), QStringLiteral("2.35 1200 [] 3"));
    QCOMPARE(counts, QList<int>({1, 2}));

    // Three arguments, one more than declared, must fail at compile time, and so must a call with
    // no argument at all.
    m_engine->setSource(QStringLiteral("begin qRound(1, 2, 3); end."));
    QVERIFY_THROWS_EXCEPTION(ScriptCompileError, m_engine->compile());
    m_engine->setSource(QStringLiteral("begin qRound; end."));
    QVERIFY_THROWS_EXCEPTION(ScriptCompileError, m_engine->compile());
}

void TestScriptBinding::eventAdapterGetsRoutineName()
{
    QList<QPair<QObject *, QString>> hooked;
    // The adapter receives the object and the routine name; assigning nil must hand over an empty
    // QString, and a call through Other must pass the same dataset pointer.
    m_engine->registerEventAdapter(QStringLiteral("OnCloseQuery"), [&](QObject *object, const QString &routine) { hooked.append({object, routine}); });
    compile(QStringLiteral("procedure FormCloseQuery(Sender: TObject; var CanClose: Boolean);\n"
                           "begin CanClose := Sender.Caption = 'ok'; end;\n"
                           "begin Diario.OnCloseQuery := FormCloseQuery; Other.OnCloseQuery := nil; end."));
    m_engine->runMain();
    QCOMPARE(hooked, (QList<QPair<QObject *, QString>>{{m_dataSet.get(), QStringLiteral("FormCloseQuery")}, {m_dataSet.get(), QString()}}));

    // callWithVarArgs writes var parameters back into args: with Caption still "Journal", CanClose
    // becomes false, and after Caption is set to "ok" it becomes true.
    QList<ScriptValue> args{ScriptValue(static_cast<QObject *>(m_dataSet.get())), ScriptValue(true)};
    m_engine->callWithVarArgs(QStringLiteral("FormCloseQuery"), args);
    QCOMPARE(args[1].toBool(), false);
    m_dataSet->m_caption = QStringLiteral("ok");
    m_engine->callWithVarArgs(QStringLiteral("FormCloseQuery"), args);
    QCOMPARE(args[1].toBool(), true);
}

void TestScriptBinding::instructionLimitStopsEndlessLoop()
{
    // The try..except inside Spin must not catch the stop; the error must name Spin. Quick then
    // runs 1000 iterations after Spin's stop, and it must still return 1000, so Result is expected
    // to start at 0.
    m_engine->setInstructionLimit(100000);
    compile(QStringLiteral("procedure Spin;\nbegin\n  try\n    while true do ;\n  except\n  end;\nend;\n"
                           "function Quick: Integer; var i: Integer; begin for i := 1 to 1000 do Result := Result + 1; end;"));
    try {
        m_engine->call(QStringLiteral("Spin"));
        QFAIL("not stopped");
    } catch (const ScriptStoppedError &error) {
        QCOMPARE(error.message(), QStringLiteral("Script detenido"));
        QCOMPARE(error.routine(), QStringLiteral("Spin"));
    }
    QCOMPARE(m_engine->call(QStringLiteral("Quick")).toInt(), 1000);
}

void TestScriptBinding::stopRequestFromAnotherThread()
{
    compile(QStringLiteral("var n: Integer;\nbegin\n  repeat n := n + 1 until false;\nend."));
    // The loop never ends by itself, so runMain can only return by throwing once the stopper
    // thread calls requestStop after about 50 ms.
    std::thread stopper([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        m_engine->requestStop();
    });
    QVERIFY_THROWS_EXCEPTION(ScriptStoppedError, m_engine->runMain());
    // Join before the engine is reused; the later call to F must succeed.
    stopper.join();
    compile(QStringLiteral("function F: Integer; begin Result := 1; end;"));
    QCOMPARE(m_engine->call(QStringLiteral("F")).toInt(), 1);
}

void TestScriptBinding::messagesGoToHook()
{
    // With no message hook set, ShowMessage text is expected to collect in messages().
    compile(QStringLiteral("begin ShowMessage('uno'); end."));
    m_engine->runMain();
    QCOMPARE(m_engine->messages(), QStringList{QStringLiteral("uno")});
    QStringList shown;
    // Once the hook is set, the Basic MsgBox text is expected to reach the hook.
    m_engine->setMessageHook([&](const QString &text) { shown.append(text); });
    m_engine->setDialect(ScriptDialect::Basic);
    compile(QStringLiteral("MsgBox \"dos\""));
    m_engine->runMain();
    QCOMPARE(shown, QStringList{QStringLiteral("dos")});
}

QTEST_GUILESS_MAIN(TestScriptBinding)
#include "tst_scriptbinding.moc"

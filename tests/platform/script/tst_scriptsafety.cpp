/*
 * Checks that scripts given to ScriptEngine end in a script error or a stop, whatever their text,
 * and that the process and the engine both carry on. Each data-driven slot fills a table of
 * dialect and source rows in its _data function, and the matching slot runs every row through
 * errorOf. errorOf installs an output hook, a step budget and an optional time limit, compiles and
 * runs the script, and turns compile or runtime errors into their message. engineRuns then runs a
 * small script on the same engine, so an error must leave the engine reusable. The remaining slots
 * check hidden QObject members, object numbers that are not addresses, deep values freed without
 * recursion, a small thread stack, and an engine destroyed during its own run.
 */
#include "ScriptCompileError.h"
#include "ScriptEngine.h"
#include "ScriptRuntimeError.h"
#include "ScriptStoppedError.h"
#include "TStringList.h"

#include <QPointer>
#include <QTest>
#include <QThread>

#include <memory>

// Lets ScriptDialect serve as a QTest column type, as used by addColumn<ScriptDialect> and QFETCH.
Q_DECLARE_METATYPE(ScriptDialect)

// A host object: scripts may read and write its Caption, nothing that QObject declares.
class HostObject : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Caption MEMBER m_caption)
public:
    // engineRuns expects to read "host" back as the start of "host2\n", and two slots compare
    // their output against it.
    QString m_caption = QStringLiteral("host");
};

namespace {

// Builds the long sources the rows need, for example repeated("(", 3) gives "(((". The part is
// read as Latin-1.
QString repeated(const char *part, int count)
{
    // Widens the part to a QString, then repeats it count times.
    return QString::fromLatin1(part).repeated(count);
}

// Compiles and runs source with a budget (timeLimit 0: steps only); answers the message of the script error
// it ends in, or "no error" with what it wrote.
QString errorOf(ScriptEngine &engine, ScriptDialect dialect, const QString &source, qint64 timeLimit = 2000)
{
    QString out;
    // Each call installs its own hook, so text written by an earlier run is not counted in this
    // result.
    engine.setOutputHook([&](const QString &text) { out += text; });
    engine.setDialect(dialect);
    // Endless loops use up these 5,000,000 steps when timeLimit is 0, so rows that expect the stop
    // message rely on this budget.
    engine.setInstructionLimit(5000000);
    engine.setTimeLimit(timeLimit);
    engine.setSource(source);
    // Any other exception escapes to the calling slot and fails the test there.
    try {
        engine.compile();
        engine.runMain();
    } catch (const ScriptCompileError &error) {
        return error.message();
    } catch (const ScriptRuntimeError &error) {
        return error.message();
    }
    // The prefix keeps a clean run apart from an error message. For example, WriteLn('x') comes
    // back as "no error: x\n".
    return QStringLiteral("no error: ") + out;
}

// True when the engine still compiles and runs a script.
bool engineRuns(ScriptEngine &engine)
{
    QString out;
    engine.setOutputHook([&](const QString &text) { out += text; });
    engine.setDialect(ScriptDialect::Pascal);
    // WriteLn joins Host.Caption ("host") and 1 + 1 (2) with no separator and adds a newline,
    // which gives the "host2\n" checked below.
    engine.setSource(QStringLiteral("begin WriteLn(Host.Caption, 1 + 1); end."));
    // There is no try block here, so a failure to compile or run propagates and fails the slot.
    engine.compile();
    engine.runMain();
    return out == QLatin1String("host2\n");
}

} // namespace

// Scripts are data: whatever the text, it ends in a script error and the program goes on.
class TestScriptSafety : public QObject {
    Q_OBJECT

private slots:
    void endsInScriptError_data();
    void endsInScriptError();
    void memoryHasABudget_data();
    void memoryHasABudget();
    void longStatementMindsTheClock_data();
    void longStatementMindsTheClock();
    void longHostWorkMindsTheClock_data();
    void longHostWorkMindsTheClock();
    void slowStatementsSeeTheStopRequest();
    void hostObjectSurvivesQObjectMembers();
    void objectNumberIsNoAddress();
    void deepValuesAreFreedWithoutRecursion();
    void smallStackThread();
    void engineDestroyedWhileRunning();
};

void TestScriptSafety::endsInScriptError_data()
{
    QTest::addColumn<ScriptDialect>("dialect");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("error");

    const ScriptDialect pascal = ScriptDialect::Pascal, basic = ScriptDialect::Basic;
    // The test matches messages with contains, so a nesting error only needs to include this
    // phrase.
    const QString tooDeep = QStringLiteral("nested too deeply");
    // 100,000 levels of parentheses: the row expects a nesting limit to end the parse before the
    // stack runs out.
    QTest::newRow("parentheses") << pascal << "begin WriteLn(" + repeated("(", 100000) + "1" + repeated(")", 100000) + "); end." << tooDeep;
    // A flat chain of 200,000 additions is also expected to count as nesting, since the expression
    // tree grows one level per operand.
    QTest::newRow("long expression") << pascal << "begin WriteLn(1" + repeated(" + 1", 200000) + "); end." << tooDeep;
    QTest::newRow("long concatenation") << basic << "s = \"a\"" + repeated(" & \"a\"", 200000) << tooDeep;
    QTest::newRow("unary operators") << pascal << "begin WriteLn(" + repeated("not ", 100000) + "True); end." << tooDeep;
    QTest::newRow("nested blocks") << pascal << "begin " + repeated("begin ", 100000) + repeated("end ", 100000) + "end." << tooDeep;
    QTest::newRow("nested ifs") << pascal << "begin " + repeated("if True then ", 100000) + "WriteLn(1); end." << tooDeep;
    // The outer F( plus 100,000 inner ones make 100,001 opening parentheses, hence 100,001
    // closers.
    QTest::newRow("nested calls") << pascal << "function F(x: Integer): Integer; begin Result := x; end;\nbegin F(" + repeated("F(", 100000) + "1"
                                                   + repeated(")", 100001) + "; end."
                                  << tooDeep;
    QTest::newRow("nested arrays") << pascal << "begin WriteLn(Length(" + repeated("[", 100000) + "1" + repeated("]", 100000) + ")); end." << tooDeep;
    QTest::newRow("nested types") << pascal << "type T = " + repeated("array of ", 100000) + "Integer;\nbegin end." << tooDeep;
    // A chain of 20,000 ElseIf branches is expected to give the same nesting error as literal
    // nesting.
    QTest::newRow("basic elseif chain") << basic << "x = 1\nIf x = 0 Then\n  y = 0\n" + repeated("ElseIf x = 2 Then\n  y = 2\n", 20000) + "End If" << tooDeep;
    QTest::newRow("basic parentheses") << basic << "x = " + repeated("(", 100000) + "1" + repeated(")", 100000) << tooDeep;
    // The recursion rows have no base case, so only the engine's depth limit can end them.
    QTest::newRow("recursion") << pascal << "function R(n: Integer): Integer; begin Result := R(n + 1) + 1; end;\nbegin R(0); end." << "Stack overflow";
    QTest::newRow("mutual recursion") << pascal << "procedure B(n: Integer); forward;\nprocedure A(n: Integer); begin B(n + 1); end;\n"
                                                   "procedure B(n: Integer); begin A(n + 1); end;\nbegin A(0); end."
                                      << "Stack overflow";
    QTest::newRow("basic recursion") << basic << "Function R(n)\n  R = R(n + 1)\nEnd Function\nR 0" << "Stack overflow";
    // The except handler calls R again, so catching the overflow only recurses further. The step
    // budget has to end the run with the stop message.
    QTest::newRow("recursion that swallows its overflow")
        << pascal << "procedure R; begin try R; except R; end; end;\nbegin R; end." << "Script detenido";
    QTest::newRow("endless loop") << pascal << "begin while True do ; end." << "Script detenido";
    QTest::newRow("endless basic loop") << basic << "Do\nLoop" << "Script detenido";
    // The stop must pass through try/except: a handler that ran would print "caught", which the
    // slot rejects.
    QTest::newRow("stop is not caught") << pascal << "begin try repeat until False; except WriteLn('caught'); end; end." << "Script detenido";
    // On Error Resume Next must not resume after a stop either.
    QTest::newRow("stop is not resumed") << basic << "On Error Resume Next\nDo\nLoop\nPrint \"caught\"" << "Script detenido";
    // Forty doublings would reach 2^40 characters.
    QTest::newRow("doubling text") << pascal << "var s: string; i: Integer; begin s := 'x'; for i := 1 to 40 do s := s + s; end." << "Text too long";
    QTest::newRow("long text at once") << pascal << "begin WriteLn(Length(StringOfChar('x', 2000000000))); end." << "Text too long";
    QTest::newRow("huge dynamic array") << pascal << "var a: array of Integer; begin SetLength(a, 2000000000); end." << "Array too large";
    QTest::newRow("huge static array") << pascal << "var a: array[1..100000, 1..100000] of Integer; begin end." << "Array too large";
    QTest::newRow("endless objects") << pascal << "var e: Exception; begin while True do e := Exception.Create('x'); end." << "Too many objects";
    QTest::newRow("huge range") << pascal << "begin WriteLn(Length([1..2000000000])); end." << "Array too large";
    // 6148914691236517206 × 3 is 18446744073709551618, which is 2 more than 2^64. An unchecked
    // product would wrap to a two-character request.
    QTest::newRow("repeat count beyond 64 bits") << pascal << "begin WriteLn(Length(DupeString('abc', 6148914691236517206))); end."
                                                 << "Text too long";
    // 1.88e65 is far outside Int64, so converting it to an index must fail rather than wrap.
    QTest::newRow("float index beyond integers") << pascal << "var s: string; begin s := 'abc'; s[1.88e65] := 'p'; end."
                                                 << "beyond the range of integers";
    // This range holds 2^64 − 1 elements, which does not fit a signed 64-bit count.
    QTest::newRow("range beyond 64 bits") << pascal << "begin WriteLn(Length([-9223372036854775807..9223372036854775807])); end."
                                          << "Array too large";
    QTest::newRow("huge format width") << pascal << "begin WriteLn(Format('%2000000000d', [1])); end." << "Text too long";
    // 'ß' upper-cases to two letters, so 9,000,000 input characters map to 18,000,000. The limit
    // is then reached by the mapped text.
    QTest::newRow("case mapping to a text too long") << pascal << "begin WriteLn(Length(AnsiUpperCase(StringOfChar('ß', 9000000)))); end."
                                                     << "Text too long";
    // QuotedStr doubles each quote and adds two, so 9,000,000 quotes become 18,000,002 characters.
    QTest::newRow("quoting to a text too long") << pascal << "begin WriteLn(Length(QuotedStr(StringOfChar('''', 9000000)))); end."
                                                << "Text too long";
    const QString beyondIntegers = QStringLiteral("is beyond the range of integers");
    QTest::newRow("successor of the highest integer") << pascal << "begin WriteLn(Succ(High(Int64))); end." << beyondIntegers;
    QTest::newRow("predecessor of the lowest integer") << pascal << "begin WriteLn(Pred(Low(Int64))); end." << beyondIntegers;
    // 0 − Low(Int64) is 2^63, one past High(Int64).
    QTest::newRow("decrement by the lowest integer") << pascal << "var i: Int64; begin i := 0; Dec(i, Low(Int64)); end." << beyondIntegers;
    // The bounds span 2^64 elements, a count that wraps to 0 in 64 bits.
    QTest::newRow("static array over all integers")
        << pascal << "var a: array[-9223372036854775807 - 1..9223372036854775807] of Integer; begin end."
        << "Array too large";
    // High(Int64) + 2 wraps to a negative upper bound, so the bounds are rejected before any size
    // check.
    QTest::newRow("static array bounds wrapping past the highest integer")
        << pascal << "var a: array[1..9223372036854775807 + 2] of Integer; begin end." << "Invalid array bounds";
    // Each of 1,000,000 characters becomes 100, giving 100,000,000 characters.
    QTest::newRow("growing replacement") << pascal << "begin WriteLn(Length(StringReplace(StringOfChar('a', 1000000), 'a', StringOfChar('b', 100), [rfReplaceAll]))); end."
                                         << "Text too long";
    // Each pass stores the previous record inside t.Next, building a chain 100,000 records deep.
    QTest::newRow("records nested in records") << pascal << "type TNode = record Next: Variant; end;\nvar r, t: TNode; i: Integer;\n"
                                                            "begin for i := 1 to 100000 do begin t.Next := r; r := t; end; end."
                                               << "Records nested too deeply";
    // QObject's own methods must stay out of reach of scripts, unlike the declared Caption
    // property.
    QTest::newRow("deleteLater") << pascal << "begin Host.deleteLater; end." << "Unknown member 'deleteLater'";
    QTest::newRow("setParent") << pascal << "begin Host.setParent(nil); end." << "Unknown member 'setParent'";
    QTest::newRow("disconnect") << pascal << "begin Host.disconnect; end." << "Unknown member 'disconnect'";
    QTest::newRow("destroyed") << pascal << "begin Host.destroyed; end." << "Unknown member 'destroyed'";
    QTest::newRow("blockSignals") << basic << "Host.blockSignals True" << "Unknown member 'blockSignals'";
    // Inside with, a name the object lacks falls through to ordinary identifier lookup, so the
    // message differs.
    QTest::newRow("deleteLater inside with") << pascal << "begin with Host do deleteLater; end." << "Undeclared identifier: 'deleteLater'";
}

void TestScriptSafety::endsInScriptError()
{
    QFETCH(ScriptDialect, dialect);
    QFETCH(QString, source);
    QFETCH(QString, error);
    HostObject host;
    ScriptEngine engine;
    engine.addObject(QStringLiteral("Host"), &host);
    // Steps only: on a busy machine the time limit could end a run before the limit the row is about.
    const QString message = errorOf(engine, dialect, source, 0);
    // Only the first 200 characters are printed, because messages may be long.
    QVERIFY2(message.contains(error), qPrintable(message.left(200)));
    // A handler or On Error Resume Next that ran on would show up here as "no error: ... caught".
    QVERIFY(!message.contains(QLatin1String("caught")));
    // The same engine must still compile and run after the error.
    QVERIFY(engineRuns(engine));
}

// What a run's values hold in all has a budget; no time limit here, so that a slow machine does not end a run
// for its time first.
void TestScriptSafety::memoryHasABudget_data()
{
    QTest::addColumn<ScriptDialect>("dialect");
    QTest::addColumn<QString>("source");

    const ScriptDialect pascal = ScriptDialect::Pascal, basic = ScriptDialect::Basic;
    // 100 arrays of 4,000,000 Variants each.
    QTest::newRow("many large arrays") << pascal << "var a: array of Variant; i: Integer; begin SetLength(a, 100);\n"
                                                    "for i := 0 to 99 do begin a[i] := [0]; SetLength(a[i], 4000000); end; end.";
    QTest::newRow("long texts kept in an array")
        << pascal << "var a: array of string; i: Integer; begin SetLength(a, 200); for i := 0 to 199 do a[i] := StringOfChar('x', 16000000) + IntToStr(i); end.";
    // DupeString is a host routine, so the budget has to cover text made outside script code. Here
    // 8,000,000 copies of one or two digits go into each of 100 slots.
    QTest::newRow("long texts from a host routine") << pascal << "var a: array of string; i: Integer; begin SetLength(a, 100);\n"
                                                                 "for i := 0 to 99 do a[i] := DupeString(IntToStr(i), 8000000); end.";
    QTest::newRow("distinct long texts in variables") << basic << "Dim a(200)\nFor i = 0 To 199\n  a(i) = String(16000000, \"x\") & i\nNext";
    // Each level holds a text one character longer than its caller's, starting at 16,000,000,
    // until the budget ends the run.
    QTest::newRow("recursion keeping a long text per level")
        << pascal << "function R(s: string): Integer; var t: string; begin t := s + 'x'; Result := R(t); end;\nbegin R(StringOfChar('x', 16000000)); end.";
    // Ten global arrays of 8,000,000 Integers each, with no statement ever run.
    QTest::newRow("large static arrays among the globals")
        << pascal << "var a0, a1, a2, a3, a4, a5, a6, a7, a8, a9: array[0..7999999] of Integer;\nbegin end.";
    // One SetLength creates 8,000,000 inner arrays at once.
    QTest::newRow("arrays of arrays in one statement") << pascal << "var a: array of array of Integer; begin SetLength(a, 8000000); end.";
    // Host objects count what they hold, within the one call that makes them grow too.
    QTest::newRow("string list adding itself") << pascal << "var L: TStringList; i: Integer; begin L := TStringList.Create; L.Add('a');\n"
                                                            "for i := 1 to 40 do L.AddStrings(L); end.";
    // 16,000,000 characters split into 8,000,000 items inside a single property write.
    QTest::newRow("string list from a long comma text")
        << pascal << "var L: TStringList; begin L := TStringList.Create; L.CommaText := DupeString('a,', 8000000); end.";
    // Running out of the budget is a stop, so the except handler never prints "caught".
    QTest::newRow("memory is no exception to catch")
        << pascal << "var a: array of string; i: Integer; begin SetLength(a, 200);\n"
                     "try for i := 0 to 199 do a[i] := StringOfChar('x', 16000000) + IntToStr(i); except WriteLn('caught'); end; end.";
}

void TestScriptSafety::memoryHasABudget()
{
    QFETCH(ScriptDialect, dialect);
    QFETCH(QString, source);
    HostObject host;
    ScriptEngine engine;
    engine.addObject(QStringLiteral("Host"), &host);
    // Makes TStringList available to scripts, as the string list rows need.
    engine.registerClass(&TStringList::staticMetaObject, false);
    // An exact comparison: every row must end with this memory message, not with a step or nesting
    // error.
    QCOMPARE(errorOf(engine, dialect, source, 0), QStringLiteral("Script detenido: ocupa más de 512 MB de memoria"));
    QVERIFY(engineRuns(engine));
}

// One statement that takes much memory takes time too: the time limit holds within it.
void TestScriptSafety::longStatementMindsTheClock_data()
{
    QTest::addColumn<QString>("source");
    QTest::newRow("arrays of arrays") << "var a: array of array of Integer; begin SetLength(a, 8000000); end.";
    QTest::newRow("long texts in an array literal")
        << "var a: Variant; begin a := [" + repeated("StringOfChar('x', 8000000), ", 40) + "'']; end.";
}

void TestScriptSafety::longStatementMindsTheClock()
{
    QFETCH(QString, source);
    ScriptEngine engine;
    // A time limit of 1 with the exact plain message: the clock must end the statement before the
    // memory budget does.
    QCOMPARE(errorOf(engine, ScriptDialect::Pascal, source, 1), QStringLiteral("Script detenido"));
}

// Host work within one call (a list of many lines searched or sorted) minds the clock as it goes: the
// run stops inside the call, which writes nothing and leaves the list as it was.
void TestScriptSafety::longHostWorkMindsTheClock_data()
{
    QTest::addColumn<QString>("source");
    QTest::newRow("sort") << "begin L.Sort; end.";
    QTest::newRow("search") << "begin WriteLn(L.IndexOf('zz')); end.";
    QTest::newRow("search by name") << "begin WriteLn(L.IndexOfName('zz')); end.";
    QTest::newRow("made sorted") << "begin L.Sorted := True; end.";
}

void TestScriptSafety::longHostWorkMindsTheClock()
{
    QFETCH(QString, source);
    QStringList lines;
    // qint64 is needed because i × 7919 reaches about 7.9e9, beyond int. The modulo spreads the
    // values, for example i = 200 gives 583797, so the list starts unsorted.
    for (qint64 i = 0; i < 1000000; ++i)
        lines << QString::number(i * 7919 % 1000003);
    TStringList list(lines);
    ScriptEngine engine;
    engine.addObject(QStringLiteral("L"), &list);
    QString out;
    engine.setOutputHook([&](const QString &text) { out += text; });
    // The smallest limit, so the stop comes inside the one host call.
    engine.setTimeLimit(1);
    engine.setSource(source);
    engine.compile();
    QVERIFY_THROWS_EXCEPTION(ScriptStoppedError, engine.runMain());
    // The stopped call wrote nothing.
    QCOMPARE(out, QString());
    // The list must equal its starting lines, so a stopped sort or a stopped switch to Sorted left
    // no partial change.
    QCOMPARE(list.lines(), lines);
}

// Statements that each take long (a long text upper-cased) see a stop request after a few of them, not after
// hundreds: the progress hook, which lets "Detener" be pressed, comes between any two of them.
void TestScriptSafety::slowStatementsSeeTheStopRequest()
{
    ScriptEngine engine;
    // The first progress callback asks to stop, so the run ends at the next check.
    engine.setProgressHook([&](qint64) { engine.requestStop(); });
    engine.setSource(QStringLiteral("var s, t: string; i: Integer; begin s := StringOfChar('é', 16000000);\n"
                                    "for i := 1 to 1000 do begin t := AnsiUpperCase(s); Write('.'); end; end."));
    engine.compile();
    QVERIFY_THROWS_EXCEPTION(ScriptStoppedError, engine.runMain());
    // Fewer than 100 dots out of 1,000 shows the check comes between statements and not only after
    // hundreds of them.
    QVERIFY2(engine.output().size() < 100, qPrintable(engine.output()));
}

void TestScriptSafety::hostObjectSurvivesQObjectMembers()
{
    // QPointer becomes null if the object is deleted, so the later QVERIFY(host) catches a
    // deleteLater that went through.
    QPointer<HostObject> host = new HostObject;
    auto *parent = new QObject;
    host->setParent(parent);
    ScriptEngine engine;
    engine.addObject(QStringLiteral("Host"), host);
    // Each member is a QObject method that scripts must not reach.
    for (const char *member : {"deleteLater", "setParent(nil)", "setObjectName('x')", "dumpObjectInfo", "killTimer(1)"}) {
        const QString message = errorOf(engine, ScriptDialect::Pascal, QStringLiteral("begin Host.%1; end.").arg(QLatin1String(member)));
        QVERIFY2(message.startsWith(QLatin1String("Unknown member")), qPrintable(message));
    }
    // Flushes queued deferred deletes, so any deleteLater that did get queued would take effect
    // before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(host);
    QCOMPARE(host->parent(), parent);
    // Name can be written and read while QObject methods stay hidden. "Otrohost\n" shows both
    // values with no separator.
    QCOMPARE(errorOf(engine, ScriptDialect::Pascal, QStringLiteral("begin Host.Name := 'Otro'; WriteLn(Host.Name, Host.Caption); end.")),
             QStringLiteral("no error: Otrohost\n"));
    // Deleting the parent also deletes host, its child.
    delete parent;
}

void TestScriptSafety::objectNumberIsNoAddress()
{
    HostObject host, other;
    ScriptEngine engine;
    engine.addObject(QStringLiteral("Host"), &host);
    engine.addObject(QStringLiteral("Other"), &other);
    engine.setSource(QStringLiteral("function N: Integer; var h: Integer; begin h := Host; Result := h; end;\n"
                                    "function Back(h: Integer): string; begin Result := TObject(h).Caption; end;\n"
                                    "function Nil0: Integer; begin Result := Integer(nil); end;"));
    engine.compile();
    // N turns the Host object into an Integer inside the script.
    const qint64 number = engine.call(QStringLiteral("N")).toInt();
    QVERIFY(number > 0);
    // The number must differ from the object's address and stay small.
    QVERIFY(quint64(number) != quint64(quintptr(&host)));
    QVERIFY(number < 1000000);
    // The same object gives the same number on every call.
    QCOMPARE(engine.call(QStringLiteral("N")).toInt(), number);
    // TObject(number) maps the number back to Host, whose Caption is "host".
    QCOMPARE(engine.call(QStringLiteral("Back"), {number}).toText(), QStringLiteral("host"));
    // nil converts to 0, and the check above requires objects to be above 0.
    QCOMPARE(engine.call(QStringLiteral("Nil0")).toInt(), 0);
    // A number that names no object raises a script error rather than reaching memory.
    QVERIFY_THROWS_EXCEPTION(ScriptRuntimeError, engine.call(QStringLiteral("Back"), {number + 1000}));
}

void TestScriptSafety::deepValuesAreFreedWithoutRecursion()
{
    ScriptEngine engine;
    // Builds two chains 300,000 levels deep, first arrays in arrays and then records in arrays, to
    // test freeing without recursion.
    engine.setSource(QStringLiteral("type TNode = record Next: Variant; end;\n"
                                    "var a, b: Variant; r: TNode; i: Integer;\n"
                                    "begin a := [1]; for i := 1 to 300000 do begin b := [a]; a := b; end;\n"
                                    "for i := 1 to 300000 do begin r.Next := a; a := [r]; end; WriteLn(Length(a)); end."));
    engine.compile();
    engine.runMain();
    // clear releases the chains. Freeing them with nested destructor calls could exhaust the stack
    // here.
    engine.clear();
    // a is a one-element array at the end, so the script prints "1\n".
    QCOMPARE(engine.output(), QStringLiteral("1\n"));
}

// A thread with a small stack: deep nesting and recursion still end in script errors.
void TestScriptSafety::smallStackThread()
{
    QStringList messages;
    // The lambda fills messages by reference; wait() joins the thread before messages is read.
    std::unique_ptr<QThread> thread(QThread::create([&] {
        ScriptEngine engine;
        for (const QString &source : {QStringLiteral("function R(n: Integer): Integer; begin Result := R(n + 1); end;\nbegin R(0); end."),
                                      "begin WriteLn(" + repeated("(", 190) + "1" + repeated(")", 190) + "); end."}) {
            engine.setSource(source);
            try {
                engine.compile();
                engine.runMain();
                messages << QStringLiteral("ran");
            } catch (const std::exception &error) {
                messages << QString::fromUtf8(error.what());
            }
        }
    }));
    // The stack size must be set before start(); 256 KiB is much less than a main thread usually
    // gets.
    thread->setStackSize(256 * 1024);
    thread->start();
    QVERIFY(thread->wait());
    QCOMPARE(messages.size(), 2);
    QVERIFY2(messages[0].contains(QLatin1String("Stack overflow")), qPrintable(messages[0]));
    QVERIFY2(messages[1] == QLatin1String("ran") || messages[1].contains(QLatin1String("nested too deeply")), qPrintable(messages[1]));
}

// A host call that destroys the engine (a window closed from the script): the run stops, nothing crashes.
void TestScriptSafety::engineDestroyedWhileRunning()
{
    auto engine = std::make_unique<ScriptEngine>();
    ScriptEngine *raw = engine.get();
    // The callback resets the unique_ptr, destroying the engine from inside its own run. raw keeps
    // the pointer used to start that run.
    engine->defineFunction(QStringLiteral("CloseOwner"), 0, false, ScriptValue::Type::Empty, [&](QList<ScriptValue> &) {
        engine.reset();
        return ScriptValue();
    });
    raw->setSource(QStringLiteral("var i: Integer; begin CloseOwner; for i := 1 to 10 do WriteLn(i); end."));
    raw->compile();
    // The run must end with a stop instead of going on to the WriteLn loop.
    QVERIFY_THROWS_EXCEPTION(ScriptStoppedError, raw->runMain());
    // The callback did destroy the engine.
    QVERIFY(!engine);
}

// A core application without a GUI is still created, which sendPostedEvents above relies on.
QTEST_GUILESS_MAIN(TestScriptSafety)
#include "tst_scriptsafety.moc"

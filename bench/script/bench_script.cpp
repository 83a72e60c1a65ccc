// Times everyday script work against the same work in CPython 3, run here in the same run: each case runs
// three times on both sides and the best time counts. Both sides must give the same result.
//   build/bin/bench_script [python3 executable]
#include "ScriptEngine.h"
#include "TFDConnection.h"
#include "TFDQuery.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

// Each case runs this many times on each side, and the smallest time counts. The Python program
// then calls run() once more, untimed, to print its result.
constexpr int kRuns = 3;

// One benchmark: the name printed in the table, the dialect ScriptEngine compiles script in, and
// two sources whose Run and run() must return equal values.
struct Case {
    const char *name;
    ScriptDialect dialect;
    const char *script;   // defines Run
    const char *python;   // defines run()
};

// A 10,000-row table both sides read: id, text and amount.
const char *const kRowsSetup = "CREATE TABLE Diario(Id INTEGER PRIMARY KEY, Concepto TEXT, Importe FLOAT);"
                               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
                               "INSERT INTO Diario SELECT i, 'Concepto ' || i, i * 0.25 FROM n;";

// Values follow from the sources. fib(27) is 196418, and the sum to 10,000,000 is
// 50,000,005,000,000, past 32 bits, hence Int64. The dataset loop sums 0.25 × (1 + … + 10,000) =
// 12,501,250. Python adds 1 to find(), which counts from 0 and gives -1 when absent, so both Pos
// cases, whose pattern never occurs, expect 0. Python's QuotedStr form doubles 4,000,000 quotes
// and wraps them, giving 8,000,002. Its DequotedStr form strips the outer two of 16,000,000 and
// halves the rest, giving 7,999,999. str.upper turns each 'ß' into 'SS'.
const Case kCases[] = {
    {"recursive fib(27)", ScriptDialect::Pascal,
     "function Fib(n: Integer): Integer; begin if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2); end;\n"
     "function Run: Integer; begin Result := Fib(27); end;",
     "def fib(n):\n    return n if n < 2 else fib(n - 1) + fib(n - 2)\n"
     "def run():\n    return fib(27)\n"},
    {"sum to 10,000,000", ScriptDialect::Pascal,
     "function Run: Int64; var i: Integer; s: Int64; begin s := 0; for i := 1 to 10000000 do s := s + i; Result := s; end;",
     "def run():\n    s = 0\n    for i in range(1, 10000001):\n        s = s + i\n    return s\n"},
    {"s := s + IntToStr(i), 1,000,000", ScriptDialect::Pascal,
     "function Run: Integer; var i: Integer; s: String; begin s := ''; for i := 1 to 1000000 do s := s + IntToStr(i); "
     "Result := Length(s); end;",
     "def run():\n    s = ''\n    for i in range(1, 1000001):\n        s = s + str(i)\n    return len(s)\n"},
    // Twice the appends in twice the time: building text is linear.
    {"s := s + IntToStr(i), 2,000,000", ScriptDialect::Pascal,
     "function Run: Integer; var i: Integer; s: String; begin s := ''; for i := 1 to 2000000 do s := s + IntToStr(i); "
     "Result := Length(s); end;",
     "def run():\n    s = ''\n    for i in range(1, 2000001):\n        s = s + str(i)\n    return len(s)\n"},
    {"Result := Result + Chr(x), 1,000,000", ScriptDialect::Pascal,
     "function Build: String; var i: Integer; begin Result := ''; for i := 1 to 1000000 do Result := Result + Chr(65 + i mod 26); end;\n"
     "function Run: Integer; begin Result := Length(Build); end;",
     "def build():\n    result = ''\n    for i in range(1, 1000001):\n        result = result + chr(65 + i % 26)\n    return result\n"
     "def run():\n    return len(build())\n"},
    // CPython copies the whole text for "s = s + a + b"; its linear form is "s += a + b".
    {"s := s + a + b, 1,000,000 (Python: s += a + b)", ScriptDialect::Pascal,
     "function Run: Integer; var i: Integer; s, a, b: String; begin s := ''; a := 'ab'; b := 'c'; "
     "for i := 1 to 1000000 do s := s + a + b; Result := Length(s); end;",
     "def run():\n    s = ''\n    a = 'ab'\n    b = 'c'\n    for i in range(1, 1000001):\n        s += a + b\n    return len(s)\n"},
    {"Basic s = s & x, 1,000,000", ScriptDialect::Basic,
     "Function Run()\n  Dim s, x, i\n  s = \"\"\n  x = \"xy\"\n  For i = 1 To 1000000\n    s = s & x\n  Next\n  Run = Len(s)\nEnd Function",
     "def run():\n    s = ''\n    x = 'xy'\n    for i in range(1, 1000001):\n        s = s + x\n    return len(s)\n"},
    {"float loop, 5,000,000", ScriptDialect::Pascal,
     "function Run: Int64; var i: Integer; x: Double; begin x := 0; for i := 1 to 5000000 do x := x * 0.5 + i * 1.5; "
     "Result := Trunc(x); end;",
     "def run():\n    x = 0.0\n    for i in range(1, 5000001):\n        x = x * 0.5 + i * 1.5\n    return int(x)\n"},
    {"bubble sort of 2,000", ScriptDialect::Pascal,
     "function Run: Integer; var a: array[0..1999] of Integer; i, j, t: Integer; begin\n"
     "  for i := 0 to 1999 do a[i] := (i * 7919) mod 2003;\n"
     "  for i := 0 to 1998 do for j := 0 to 1998 - i do if a[j] > a[j + 1] then begin t := a[j]; a[j] := a[j + 1]; a[j + 1] := t; end;\n"
     "  Result := a[0] * 10000 + a[1999]; end;",
     "def run():\n    a = [(i * 7919) % 2003 for i in range(2000)]\n    for i in range(1999):\n        for j in range(1999 - i):\n"
     "            if a[j] > a[j + 1]:\n                t = a[j]\n                a[j] = a[j + 1]\n                a[j + 1] = t\n"
     "    return a[0] * 10000 + a[1999]\n"},
    {"string functions, 1,000,000 calls", ScriptDialect::Pascal,
     "function Run: Integer; var i, n: Integer; s: String; begin s := 'Recibo de la luz, marzo'; n := 0;\n"
     "  for i := 1 to 333334 do n := n + Length(Copy(s, 1 + i mod 10, 5)) + Pos('z', s) + Length(UpperCase(s));\n"
     "  Result := n; end;",
     "def run():\n    s = 'Recibo de la luz, marzo'\n    n = 0\n    for i in range(1, 333335):\n"
     "        n = n + len(s[i % 10:i % 10 + 5]) + s.find('z') + 1 + len(s.upper())\n    return n\n"},
    // Twice the characters in about twice the time: text functions are linear whatever the text holds.
    {"AnsiUpperCase of 4,000,000 'ß'", ScriptDialect::Pascal,
     "function Run: Integer; begin Result := Length(AnsiUpperCase(StringOfChar('ß', 4000000))); end;",
     "def run():\n    return len(('ß' * 4000000).upper())\n"},
    {"AnsiUpperCase of 8,000,000 'ß'", ScriptDialect::Pascal,
     "function Run: Integer; begin Result := Length(AnsiUpperCase(StringOfChar('ß', 8000000))); end;",
     "def run():\n    return len(('ß' * 8000000).upper())\n"},
    {"QuotedStr of 4,000,000 quotes", ScriptDialect::Pascal,
     "function Run: Integer; begin Result := Length(QuotedStr(StringOfChar('''', 4000000))); end;",
     "def run():\n    return len(\"'\" + (\"'\" * 4000000).replace(\"'\", \"''\") + \"'\")\n"},
    {"QuotedStr of 8,000,000 quotes", ScriptDialect::Pascal,
     "function Run: Integer; begin Result := Length(QuotedStr(StringOfChar('''', 8000000))); end;",
     "def run():\n    return len(\"'\" + (\"'\" * 8000000).replace(\"'\", \"''\") + \"'\")\n"},
    {"DequotedStr of 16,000,000 quotes", ScriptDialect::Pascal,
     "function Run: Integer; begin Result := Length(DequotedStr(StringOfChar('''', 16000000))); end;",
     "def run():\n    return len((\"'\" * 16000000)[1:-1].replace(\"''\", \"'\"))\n"},
    {"Pos of 'b' and 4,000,000 'a' in 8,000,000 'a'", ScriptDialect::Pascal,
     "function Run: Integer; begin Result := Pos('b' + StringOfChar('a', 4000000), StringOfChar('a', 8000000)); end;",
     "def run():\n    return ('a' * 8000000).find('b' + 'a' * 4000000) + 1\n"},
    {"Pos of 'b' and 8,000,000 'a' in 16,000,000 'a'", ScriptDialect::Pascal,
     "function Run: Integer; begin Result := Pos('b' + StringOfChar('a', 8000000), StringOfChar('a', 16000000)); end;",
     "def run():\n    return ('a' * 16000000).find('b' + 'a' * 8000000) + 1\n"},
    {"dataset loop, 10,000 rows", ScriptDialect::Pascal,
     "function Run: Double; begin Result := 0; Q.Open('SELECT Id, Concepto, Importe FROM Diario ORDER BY Id');\n"
     "  while not Q.Eof do begin Result := Result + Q.FieldByName('Importe').AsFloat; Q.Next; end; Q.Close; end;",
     "def run():\n    total = 0.0\n    for row in db.execute('SELECT Id, Concepto, Importe FROM Diario ORDER BY Id'):\n"
     "        total = total + row[2]\n    return total\n"},
};

// Best time in ms and the result text, from the script's Run.
std::pair<double, QString> timeScript(const Case &c, TFDQuery *query)
{
    // A fresh engine per case. Q is the shared query, which only the dataset case uses, and
    // compiling happens before the timer so that only the calls to Run are timed.
    ScriptEngine engine(c.dialect);
    engine.addObject(QStringLiteral("Q"), query);
    engine.setSource(QString::fromUtf8(c.script));
    engine.compile();
    // Starts at the largest double so the first run always replaces it.
    double best = std::numeric_limits<double>::max();
    QString result;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        // Each run overwrites result, so the text of the last call is returned.
        result = engine.call(QStringLiteral("Run")).toText();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return {best, result};
}

// Best time in ms and the result text, from CPython's run().
std::pair<double, QString> timePython(const QString &python, const Case &c)
{
    // One Python program per case: an in-memory SQLite database with the same rows, the case's
    // source, the best of kRuns timed calls and one untimed call. The lambda takes the start time
    // as its argument, calls run() and keeps only element 1 of the tuple, the elapsed seconds. The
    // first output line is the best time in ms and the second is the result. kRowsSetup sits
    // inside a double-quoted Python string, so it must hold no double quote. The texts for %1 and
    // %2 must hold no % directly followed by a digit, since the later .arg(kRuns) replaces the
    // lowest such marker anywhere in the string.
    const QString program = QStringLiteral(
        "import sqlite3, time\n"
        "db = sqlite3.connect(':memory:')\n"
        "db.executescript(\"%1\")\n"
        "%2"
        "best = min((lambda t: (run(), time.perf_counter() - t)[1])(time.perf_counter()) for _ in range(%3))\n"
        "r = run()\n"
        "print(best * 1000)\n"
        "print(float(r) if isinstance(r, float) else r)\n")
        .arg(QString::fromUtf8(kRowsSetup), QString::fromUtf8(c.python))
        .arg(kRuns);
    QProcess process;
    // -c runs the program text directly, with no file written.
    process.start(python, {QStringLiteral("-c"), program});
    // A failed start or a non-zero exit reports -1 ms with the error text as the result, so that
    // case's ratio comes out negative.
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        return {-1, QString::fromUtf8(process.readAllStandardError()).trimmed()};
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
    return {lines.value(0).toDouble(), lines.value(1).trimmed()};
}

// Returns whatever the interpreter writes to standard output for --version, for the heading.
QString pythonVersion(const QString &python)
{
    QProcess process;
    process.start(python, {QStringLiteral("--version")});
    process.waitForFinished(-1);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The interpreter comes from the first argument, or else python3 as found by QProcess.
    const QString python = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("python3");

    TFDConnection connection;
    // The same setup text the Python side runs, so both read identical rows.
    connection.ExecSQL(QString::fromUtf8(kRowsSetup));
    TFDQuery query;
    // One query is shared by every case. The dataset script closes it at the end of each run, so
    // it can open again on the next.
    query.setConnection(&connection);

    // Prints the heading and a Markdown table header, then each case adds one row.
    std::printf("best of %d; %s\n\n", kRuns, qPrintable(pythonVersion(python)));
    std::printf("| case | script ms | CPython ms | ratio | results agree |\n|---|---:|---:|---:|---|\n");
    for (const Case &c : kCases) {
        const auto [scriptMs, scriptResult] = timeScript(c, &query);
        const auto [pythonMs, pythonResult] = timePython(python, c);
        const bool agree = scriptResult == pythonResult || scriptResult.toDouble() == pythonResult.toDouble();
        // A ratio above 1 means the script took longer than CPython.
        std::printf("| %s | %.1f | %.1f | %.2f | %s |\n", c.name, scriptMs, pythonMs, scriptMs / pythonMs,
                    agree ? "yes" : qPrintable(QStringLiteral("no: %1 / %2").arg(scriptResult, pythonResult)));
        // Flushed after every row, so results appear while the long cases still run.
        std::fflush(stdout);
    }
    return 0;
}

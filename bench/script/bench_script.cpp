// Times a few script loops against the same loops in plain C++.
// Python reference, from the shell (loops inside a function, where CPython is fastest):
//   /usr/bin/python3 -c "import time
//   def f():
//       s=0
//       for i in range(1,10000001): s=s+i
//       return s
//   t=time.perf_counter(); f(); print(time.perf_counter()-t)"
#include "ScriptEngine.h"

#include <QElapsedTimer>
#include <QString>

#include <cstdio>

namespace {

struct Case {
    const char *name;
    const char *source;
};

void runScript(const Case &c)
{
    ScriptEngine engine;
    engine.setSource(QString::fromLatin1(c.source));
    engine.compile();
    QElapsedTimer timer;
    timer.start();
    const ScriptValue result = engine.call(QStringLiteral("Run"));
    const qint64 ms = timer.elapsed();
    std::printf("script %-28s %7lld ms  result %s\n", c.name, static_cast<long long>(ms),
                qPrintable(result.toText().left(20)));
}

template <typename Body>
void runNative(const char *name, Body body)
{
    QElapsedTimer timer;
    timer.start();
    const QString result = body();
    std::printf("c++    %-28s %7lld ms  result %s\n", name, static_cast<long long>(timer.elapsed()), qPrintable(result));
}

} // namespace

int main()
{
    const Case cases[] = {
        {"sum 1..10,000,000 (Int64)",
         "function Run: Int64; var i: Integer; s: Int64; begin s := 0; for i := 1 to 10000000 do s := s + i; Result := s; end;"},
        {"1,000,000 concatenations",
         "function Run: Integer; var i: Integer; s: String; begin s := ''; for i := 1 to 1000000 do s := s + 'x'; Result := Length(s); end;"},
        {"while loop, 10,000,000 passes",
         "function Run: Int64; var i: Integer; s: Int64; begin i := 0; s := 0; while i < 10000000 do begin i := i + 1; "
         "s := s + i * 2 - i; end; Result := s; end;"},
        {"recursive fib(25)",
         "function Fib(n: Integer): Integer; begin if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2); end;\n"
         "function Run: Integer; begin Result := Fib(25); end;"},
    };
    for (const Case &c : cases)
        runScript(c);

    runNative("sum 1..10,000,000 (Int64)", [] {
        volatile qint64 s = 0;
        for (qint64 i = 1; i <= 10000000; ++i)
            s = s + i;
        return QString::number(s);
    });
    runNative("1,000,000 appends (s += x)", [] {
        QString s;
        for (int i = 0; i < 1000000; ++i)
            s += QLatin1Char('x');
        return QString::number(s.size());
    });
    return 0;
}

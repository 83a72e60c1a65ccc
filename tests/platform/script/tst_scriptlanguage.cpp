/*
 * Qt Test suite that checks the scripting engine against expected results in its Pascal and Basic
 * dialects. Most rows are data-driven: a `_data` slot adds rows of source, argument and expected
 * text, and the slot of the same name fetches each row and runs it through runScript. runScript
 * compiles the source, runs its main block and calls routine F. Other tests catch
 * ScriptCompileError or ScriptRuntimeError and check the reported message, line, column and
 * routine, and check that host C++ exceptions reach scripts and that lookup by routine name works.
 * The last two tests compare ScriptTextFunctions case mapping and ScriptTextSearch results with
 * QString's own answers.
 */
#include "ScriptCompileError.h"
#include "ScriptEngine.h"
#include "ScriptRuntimeError.h"
#include "ScriptTextFunctions.h"
#include "ScriptTextSearch.h"

#include <QTest>

#include <stdexcept>

// Registers ScriptDialect with the meta-type system, which QTest::addColumn and QFETCH need for
// the dialect column in compileErrors_data.
Q_DECLARE_METATYPE(ScriptDialect)

// Runs the main block, then routine F with the text argument (none when empty), and answers the result as text.
static QString runScript(ScriptDialect dialect, const QString &source, const QString &argument)
{
    // Every row builds a fresh engine, so globals and compiled state never carry over from one
    // data row to the next.
    ScriptEngine engine(dialect);
    engine.setSource(source);
    engine.compile();
    // The main block must run before F is called; the "globals, initial values and main block"
    // rows in both dialects expect values that only the main block sets (Pascal: 5 + 2 + 3 = 10,
    // Basic: 5 + 1 = 6).
    engine.runMain();
    // An empty argument means F gets no arguments at all, so this helper can never pass an empty
    // text to a script; rows whose F takes a String always give a non-empty argument.
    return engine.call(QStringLiteral("F"), argument.isEmpty() ? QList<ScriptValue>() : QList<ScriptValue>{argument}).toText();
}

// Each slot pair ending in `_data` feeds rows to the slot without that suffix; QtTest runs the
// plain slot once per row.
class TestScriptLanguage : public QObject {
    Q_OBJECT

private slots:
    void pascal_data();
    void pascal();
    void basic_data();
    void basic();
    void compileErrors_data();
    void compileErrors();
    void runtimeErrorNamesRoutine();
    void hostExceptionsBecomeScriptExceptions();
    void routineByNameWithOneTextArgument();
    void caseOfAllLettersFollowsQt_data();
    void caseOfAllLettersFollowsQt();
    void searchFindsWhatQtFinds_data();
    void searchFindsWhatQtFinds();
};

void TestScriptLanguage::pascal_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("expected");

    // Traced: 3 * 4 = 12, 10 div 3 = 3, 3 mod 2 = 1, so 2 + 12 - 1 = 13, which shows that div and
    // mod bind as tightly as `*`.
    QTest::newRow("precedence") << "function F: Integer; begin Result := 2 + 3 * 4 - 10 div 3 mod 2; end;" << "" << "13";
    QTest::newRow("unary minus and parentheses") << "function F: Integer; begin Result := -(2 + 3) * -2; end;" << "" << "10";
    // `/` always gives a float, even for two integers (7 / 2 = 3.5), whereas div gives an integer.
    QTest::newRow("slash is float") << "function F: Double; begin Result := 7 / 2; end;" << "" << "3.5";
    // Truncation toward zero: -7 div 2 gives -3, not -4, and the remainder takes the dividend's
    // sign, -7 mod 2 = -1.
    QTest::newRow("div and mod truncate") << "function F: String; begin Result := IntToStr(-7 div 2) + ' ' + IntToStr(-7 mod 2); end;"
                                         << "" << "-3 -1";
    QTest::newRow("integer promotes to float") << "function F: Variant; var i: Integer; begin i := 1; Result := i + 2.5; end;" << "" << "3.5";
    // 3000000000 does not fit in 32 bits, so the literal and the product 9000000000 must be kept
    // as 64-bit values.
    QTest::newRow("int64 arithmetic") << "function F: Int64; begin Result := 3000000000 * 3; end;" << "" << "9000000000";
    QTest::newRow("boolean precedence") << "function F: Boolean; begin Result := not (1 > 2) and (3 = 3) or False; end;" << "" << "True";
    // Expected pieces traced: (1 xor 3) + 1 = 3 and (2 shl 1) + 1 = 5, so xor is additive and shl
    // multiplicative; 8 - 2 - 1 = 5 and 16 div 4 div 2 = 2 group left to right; True or (False and
    // False) = True; (1 + 4) in [5] and (3 = 3) = True are both True.
    QTest::newRow("each level of operators, left to right")
        << "function F: String; begin Result := VarToStr(1 + 2 = 3) + ' ' + IntToStr(1 xor 3 + 1) + ' ' + IntToStr(2 shl 1 + 1) + ' '\n"
           "+ IntToStr(8 - 2 - 1) + ' ' + IntToStr(16 div 4 div 2) + ' ' + VarToStr(True or False and False) + ' '\n"
           "+ VarToStr(1 + 4 in [5]) + ' ' + VarToStr(3 = 3 = True); end;"
        << "" << "True 3 5 5 2 True True True";
    // If the right operand were evaluated, 10 div x with x = 0 would raise, so the answer 'b'
    // proves that `and` stops after a False left side.
    QTest::newRow("and short-circuits") << "function F: String; var x: Integer; begin x := 0; "
                                           "if (x <> 0) and (10 div x > 1) then Result := 'a' else Result := 'b'; end;"
                                        << "" << "b";
    QTest::newRow("integer to typed float var") << "function F: String; var d: Double; begin d := 3; Result := FloatToStr(d / 2); end;"
                                                << "" << "1.5";
    QTest::newRow("strings, indexing, length") << "function F: String; var s: String; begin s := 'Hola'; "
                                                  "Result := s + ' ' + s[1] + IntToStr(Length(s)); end;"
                                               << "" << "Hola H4";
    // `#65` is character 65 glued to the neighbouring literals, `''` inside quotes is one quote,
    // and `#13#10` is a two-character string.
    QTest::newRow("char literals and quote escape") << "function F: String; begin Result := 'a'#65'b''c' + IntToStr(Length(#13#10)); end;"
                                                    << "" << "aAb'c2";
    QTest::newRow("assign a character") << "function F: String; var s: String; begin s := 'abc'; s[2] := 'X'; Result := s; end;" << ""
                                        << "aXc";
    // Only odd i are added, 1 + 3 + 5 + 7 = 16; at i = 9 the `i > 7` test breaks out before
    // adding.
    QTest::newRow("for with break and continue")
        << "function F: Integer; var i: Integer; begin Result := 0;\n"
           "  for i := 1 to 100 do begin if i mod 2 = 0 then continue; if i > 7 then break; Result := Result + i; end;\nend;"
        << "" << "16";
    QTest::newRow("for downto") << "function F: String; var i: Integer; begin for i := 3 downto 1 do Result := Result + IntToStr(i); end;"
                                << "" << "321";
    // i steps 0, 2, 4, 6 and stops at 6; repeat runs its body before testing, so j goes 10, 7, 4,
    // 1, -2 and ends at -2.
    QTest::newRow("while and repeat") << "function F: String; var i, j: Integer; begin i := 0; while i < 5 do i := i + 2;\n"
                                         "  j := 10; repeat j := j - 3 until j < 0; Result := IntToStr(i) + ',' + IntToStr(j); end;"
                                      << "" << "6,-2";
    // Shared by three rows; the argument text goes through StrToInt so one source covers a value
    // list, a range and the else branch.
    const QString caseOrdinal = QStringLiteral("function F(s: String): String; begin\n"
                                               "  case StrToInt(s) of\n    1, 2: Result := 'low';\n    3..5: Result := 'mid';\n"
                                               "  else Result := 'high';\n  end;\nend;");
    QTest::newRow("case list") << caseOrdinal << "2" << "low";
    QTest::newRow("case range") << caseOrdinal << "4" << "mid";
    QTest::newRow("case else") << caseOrdinal << "9" << "high";
    const QString caseText = QStringLiteral("function F(s: String): String; begin case s of 'uno': Result := '1'; 'dos', 'tres': "
                                            "Result := '2-3'; else Result := '?' end; end;");
    QTest::newRow("case string") << caseText << "tres" << "2-3";
    QTest::newRow("case string else") << caseText << "cuatro" << "?";
    QTest::newRow("in set") << "function F: String; var c: Char; begin c := 'q'; "
                               "if (c in ['a'..'z']) and not (3 in [1, 2, 4..9]) then Result := 'yes'; end;"
                            << "" << "yes";
    QTest::newRow("try except with E.Message") << "function F: String; begin\n  try raise Exception.Create('boom');\n"
                                                  "  except on E: Exception do Result := 'caught ' + E.Message; end;\nend;"
                                               << "" << "caught boom";
    // A bare except without `on` still exposes the message through ExceptionMessage; the expected
    // text is the exact wording StrToInt's conversion error must produce.
    QTest::newRow("except with ExceptionMessage") << "function F: String; begin try StrToInt('x') except Result := ExceptionMessage end; end;"
                                                  << "" << "'x' is not a valid integer value";
    // The handlers are tried by exception class: division by zero skips the EConvertError handler
    // and lands in EDivByZero.
    QTest::newRow("handler chosen by class") << "function F: String; var x: Integer; begin x := 0;\n"
                                                "  try x := 1 div x; except on E: EConvertError do Result := 'conv';\n"
                                                "  on E: EDivByZero do Result := 'div'; end;\nend;"
                                             << "" << "div";
    // The inner finally runs first and sets 'f', then the outer except appends 'e', giving "fe".
    QTest::newRow("finally then except") << "function F: String; var s: String; begin\n"
                                            "  try try raise Exception.Create('a'); finally s := 'f'; end;\n"
                                            "  except s := s + 'e'; end; Result := s;\nend;"
                                         << "" << "fe";
    // `raise;` with no operand re-raises the exception being handled, so the outer handler sees
    // the original message "inner" after Result was set to 'x'.
    QTest::newRow("bare raise re-raises") << "function F: String; begin\n  try try raise Exception.Create('inner');\n"
                                             "  except Result := 'x'; raise; end;\n  except on E: Exception do Result := Result + E.Message; end;\nend;"
                                          << "" << "xinner";
    // Exit inside try still runs the finally block, which writes the global Log that F then
    // returns.
    QTest::newRow("finally runs on exit") << "var Log: String;\nprocedure P; begin try Exit; finally Log := 'done'; end; end;\n"
                                             "function F: String; begin P; Result := Log; end;"
                                          << "" << "done";
    QTest::newRow("var parameters") << "procedure Swap(var a, b: Integer); var t: Integer; begin t := a; a := b; b := t; end;\n"
                                       "function F: String; var x, y: Integer; begin x := 1; y := 2; Swap(x, y); "
                                       "Result := IntToStr(x) + IntToStr(y); end;"
                                    << "" << "21";
    QTest::newRow("default and const parameters") << "function Add(const a: Integer; b: Integer = 10): Integer; begin Result := a + b; end;\n"
                                                     "function F: Integer; begin Result := Add(1) + Add(1, 1); end;"
                                                  << "" << "13";
    QTest::newRow("recursive factorial") << "function Fact(n: Integer): Int64; begin if n <= 1 then Result := 1 else Result := n * Fact(n - 1); end;\n"
                                            "function F: Int64; begin Result := Fact(20); end;"
                                         << "" << "2432902008176640000";
    QTest::newRow("recursive fibonacci") << "function Fib(n: Integer): Integer; begin if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2); end;\n"
                                            "function F: Integer; begin Result := Fib(20); end;"
                                         << "" << "6765";
    // Assigning to the function's own name sets its result, the same as assigning to Result.
    QTest::newRow("assignment to function name") << "function F: Integer; begin F := 42; end;" << "" << "42";
    // Exit(5) both sets the result and leaves, so the later `Result := 6` never runs.
    QTest::newRow("exit with value") << "function F: Integer; begin Exit(5); Result := 6; end;" << "" << "5";
    QTest::newRow("routine defined later") << "function F: String; begin Result := Later('x'); end;\n"
                                              "function Later(s: String): String; begin Result := s + s; end;"
                                           << "" << "xx";
    QTest::newRow("globals, initial values and main block")
        << "var Total: Integer = 5;\nconst Step = 2;\nprocedure Add(n: Integer); begin Total := Total + n; end;\n"
           "function F: Integer; begin Result := Total; end;\nbegin Add(Step); Add(3); end."
        << "" << "10";
    // An undeclared name on the left of `:=` is accepted and creates the variable; the
    // compileErrors row "undeclared identifier" shows that reading an unknown name is still
    // rejected.
    QTest::newRow("undeclared variable on assignment") << "function F: Integer; begin x := 4; Result := x * 2; end;" << "" << "8";
    // Low and High follow the declared bounds 1..5, so a[1] + a[5] = 1 + 25 = 26.
    QTest::newRow("static array") << "function F: Integer; var a: array[1..5] of Integer; i: Integer; begin\n"
                                     "  for i := Low(a) to High(a) do a[i] := i * i; Result := a[1] + a[5]; end;"
                                  << "" << "26";
    QTest::newRow("dynamic array") << "function F: String; var a: array of String; begin SetLength(a, 2); a[0] := 'p'; a[1] := 'q'; "
                                      "Result := a[0] + a[1] + IntToStr(Length(a)); end;"
                                   << "" << "pq2";
    QTest::newRow("inc and dec") << "function F: Integer; var i: Integer; begin i := 1; Inc(i); Inc(i, 10); Dec(i, 2); Result := i; end;" << ""
                                 << "10";
    // Copy is 1-based (chars 2..4 = "bcd"), Pos returns 4, rfIgnoreCase makes both 'X' and 'x'
    // match, and QuotedStr doubles the inner quote.
    QTest::newRow("text routines") << "function F: String; begin Result := Copy('abcdef', 2, 3) + IntToStr(Pos('d', 'abcdef')) + "
                                      "UpperCase(Trim('  x ')) + StringReplace('aXbx', 'x', '-', [rfReplaceAll, rfIgnoreCase]) + QuotedStr('o''k'); end;"
                                   << "" << "bcd4Xa-b-'o''k'";
    // `%5.1f` pads 2.25 to width 5 as "  2.3", and `%%` prints one percent sign.
    QTest::newRow("format") << "function F: String; begin Result := Format('%s=%d %.2f %5.1f%%', ['a', 5, 3.14159, 2.25]); end;" << ""
                            << "a=5 3.14   2.3%";
    QTest::newRow("format float") << "function F: String; begin Result := FormatFloat('#,##0.00', 1234.5) + ' ' + FormatFloat('0.##', 2.5); end;"
                                  << "" << "1,234.50 2.5";
    // Round sends halves to the even neighbour (2.5 to 2, 3.5 to 4) while Trunc cuts toward zero
    // (-2.7 to -2).
    QTest::newRow("round half to even") << "function F: String; begin Result := IntToStr(Round(2.5)) + IntToStr(Round(3.5)) + IntToStr(Trunc(-2.7)); end;"
                                        << "" << "24-2";
    // IncMonth from 31 January 2024 clamps to the last day of February in a leap year, 29;
    // DayOfWeek counts Sunday (7 January 2024) as 1.
    QTest::newRow("dates") << "function F: String; var d: TDateTime; y, m, dd: Word; begin d := EncodeDate(2024, 1, 31);\n"
                              "  DecodeDate(IncMonth(d, 1), y, m, dd); Result := FormatDateTime('dd/mm/yyyy', d) + ' ' + IntToStr(y) + '-' + "
                              "IntToStr(m) + '-' + IntToStr(dd) + ' ' + IntToStr(DayOfWeek(EncodeDate(2024, 1, 7))); end;"
                           << "" << "31/01/2024 2024-2-29 1";
    // 2023 is not a leap year, so one day after 28/02/2023 is 01/03/2023; dates are read and
    // written day first.
    QTest::newRow("date arithmetic") << "function F: String; begin Result := DateToStr(StrToDate('28/02/2023') + 1) + ' ' + "
                                        "FormatDateTime('hh:nn', EncodeTime(14, 5, 0, 0)); end;"
                                     << "" << "01/03/2023 14:05";
    // All three comment forms are skipped, and keywords and the routine name match regardless of
    // case, so `f` is still found as F.
    QTest::newRow("comments and case-insensitivity") << "{ block } (* old *) // line\nFUNCTION f: INTEGER; BEGIN RESULT := 1 { mid } END;" << ""
                                                     << "1";
    QTest::newRow("program and uses clauses") << "program P;\nuses Classes, SysUtils;\nfunction F: String; begin Result := 'ok'; end;\nbegin end."
                                              << "" << "ok";
}

void TestScriptLanguage::pascal()
{
    QFETCH(QString, source);
    QFETCH(QString, argument);
    QFETCH(QString, expected);
    QCOMPARE(runScript(ScriptDialect::Pascal, source, argument), expected);
}

void TestScriptLanguage::basic_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("expected");

    QTest::newRow("function name result") << "Function F()\n  F = 6 * 7\nEnd Function" << "" << "42";
    QTest::newRow("return statement") << "Function F()\n  Return 2 ^ 3 + 7 \\ 2 + 7 Mod 4\nEnd Function" << "" << "14";
    QTest::newRow("each level of operators, left to right")
        << "Function F()\n  F = (2 ^ 3 ^ 2) & \" \" & (-2 ^ 2) & \" \" & (2 ^ -1) & \" \" & (7 \\ 2 * 2) & \" \" & (9 Mod 6 \\ 2) & \" \""
           " & (1 + 5 Mod 3) & \" \" & \"a\" & 1 + 2 & \" \" & (1 & 2 = \"12\") & \" \" & (Not 1 = 2) & \" \" & (True Xor True Or True)\nEnd Function"
        << "" << "64 -4 0.5 1 0 3 a3 True True False";
    const QString ifChain = QStringLiteral("Function F(s As String) As String\n  Dim n As Integer\n  n = CInt(s)\n"
                                           "  If n < 0 Then\n    F = \"neg\"\n  ElseIf n = 0 Then\n    F = \"zero\"\n"
                                           "  Else\n    F = \"pos\"\n  End If\nEnd Function");
    QTest::newRow("if elseif") << ifChain << "0" << "zero";
    QTest::newRow("if else") << ifChain << "5" << "pos";
    QTest::newRow("single-line if") << "Function F()\n  Dim x\n  x = 3\n  If x > 2 Then F = \"big\" Else F = \"small\"\nEnd Function" << ""
                                    << "big";
    // i takes 10, 8, 6 (sum 24); at 4, Exit For leaves before adding.
    QTest::newRow("for step next and exit for")
        << "Function F()\n  Dim i, total\n  total = 0\n  For i = 10 To 1 Step -2\n    If i < 5 Then Exit For\n"
           "    total = total + i\n  Next i\n  F = total\nEnd Function"
        << "" << "24";
    // Do While tests first and stops at 3; Do ... Loop Until tests after the body, so i goes 13,
    // 23, 33 and stops once above 30.
    QTest::newRow("do loops") << "Function F()\n  Dim i\n  i = 0\n  Do While i < 3\n    i = i + 1\n  Loop\n"
                                 "  Do\n    i = i + 10\n  Loop Until i > 30\n  F = i\nEnd Function"
                              << "" << "33";
    QTest::newRow("while wend") << "Function F()\n  Dim s\n  s = \"\"\n  While Len(s) < 3\n    s = s & \"z\"\n  Wend\n  F = s\nEnd Function"
                                << "" << "zzz";
    // `Case Is > 100` compares the selector with an operator; 50 fits no case and falls to Case
    // Else.
    const QString select = QStringLiteral("Function F(s)\n  Select Case CInt(s)\n    Case 1, 2\n      F = \"a\"\n"
                                          "    Case 3 To 5\n      F = \"b\"\n    Case Is > 100\n      F = \"c\"\n"
                                          "    Case Else\n      F = \"d\"\n  End Select\nEnd Function");
    QTest::newRow("select list") << select << "2" << "a";
    QTest::newRow("select range") << select << "4" << "b";
    QTest::newRow("select is") << select << "500" << "c";
    QTest::newRow("select else") << select << "50" << "d";
    // s is `Say "hi"`, 8 characters; Mid(s, 5, 4) is `"hi"`, Right(s, 1) is `"`, and InStr finds
    // "hi" at 1-based position 6.
    QTest::newRow("strings") << "Function F()\n  Dim s As String\n  s = \"Say \"\"hi\"\"\"\n"
                                "  F = UCase(Left(s, 3)) & Mid(s, 5, 4) & Right(s, 1) & Len(s) & InStr(s, \"hi\")\nEnd Function"
                             << "" << "SAY\"hi\"\"86";
    QTest::newRow("byref sub") << "Sub Twice(ByRef n)\n  n = n * 2\nEnd Sub\nFunction F()\n  Dim x\n  x = 21\n  Twice x\n  F = x\nEnd Function"
                               << "" << "42";
    QTest::newRow("recursion") << "Function Fact(n)\n  If n <= 1 Then\n    Fact = 1\n  Else\n    Fact = n * Fact(n - 1)\n  End If\nEnd Function\n"
                                  "Function F()\n  F = Fact(10)\nEnd Function"
                               << "" << "3628800";
    QTest::newRow("comments and continuation") << "Rem a comment\nFunction F() ' trailing\n  F = 1 + _\n      2\nEnd Function" << "" << "3";
    // Dim a(3) makes indices 0..3, so UBound is 3 and a(3) + a(1) = 30 + 10 = 40.
    QTest::newRow("arrays") << "Function F()\n  Dim a(3)\n  Dim i\n  For i = 0 To UBound(a)\n    a(i) = i * 10\n  Next\n"
                               "  F = a(3) + a(1)\nEnd Function"
                            << "" << "40";
    QTest::newRow("logic operators") << "Function F()\n  F = (Not False And True) Or (1 = 2) Xor False\nEnd Function" << "" << "True";
    // Statements outside any routine form the main block, run by runMain before F reads Counter.
    QTest::newRow("main block and globals") << "Dim Counter\nCounter = 5\nCounter = Counter + 1\nFunction F()\n  F = Counter\nEnd Function"
                                            << "" << "6";
    QTest::newRow("one text argument") << "Function F(s)\n  F = \"Hola \" & s\nEnd Function" << "mundo" << "Hola mundo";
    // The value thrown is text, and the Catch variable still exposes it through .Message.
    QTest::newRow("try catch") << "Function F()\n  Try\n    Throw \"bad\"\n  Catch e\n    F = \"got \" & e.Message\n  End Try\nEnd Function"
                               << "" << "got bad";
}

void TestScriptLanguage::basic()
{
    QFETCH(QString, source);
    QFETCH(QString, argument);
    QFETCH(QString, expected);
    QCOMPARE(runScript(ScriptDialect::Basic, source, argument), expected);
}

void TestScriptLanguage::compileErrors_data()
{
    QTest::addColumn<ScriptDialect>("dialect");
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("message");

    const ScriptDialect pascal = ScriptDialect::Pascal, basic = ScriptDialect::Basic;
    QTest::newRow("missing semicolon") << pascal << "begin\n  x := 1\n  y := 2;\nend." << 3 << 3 << "'end' expected";
    QTest::newRow("undeclared identifier") << pascal << "begin\n  x := y + 1;\nend." << 2 << 8 << "Undeclared identifier: 'y'";
    QTest::newRow("unterminated string") << pascal << "begin\n  s := 'abc;\nend." << 2 << 8 << "Unterminated string";
    QTest::newRow("unexpected character") << pascal << "begin\n  x := 1 ? 2;\nend." << 2 << 10 << "Unexpected character";
    QTest::newRow("too few arguments") << pascal << "begin\n  s := IntToStr();\nend." << 2 << 8 << "Not enough actual parameters";
    QTest::newRow("too many arguments") << pascal << "procedure P(a: Integer); begin end;\nbegin\n    P(1, 2);\nend." << 3 << 5
                                        << "Too many actual parameters";
    QTest::newRow("break outside loop") << pascal << "begin\n  break;\nend." << 2 << 3 << "outside of a loop";
    QTest::newRow("assignment to constant") << pascal << "const K = 1;\nbegin\n  K := 2;\nend." << 3 << 3 << "Cannot assign to constant";
    QTest::newRow("duplicate routine") << pascal << "procedure P; begin end;\nprocedure P; begin end;" << 2 << 11 << "redeclared";
    QTest::newRow("basic missing end if") << basic << "If x Then\n  y = 1\n" << 3 << 1 << "'end if' expected";
    QTest::newRow("basic bad expression") << basic << "x = 1\ny = (2 +\n" << 2 << 9 << "Expression expected";
    QTest::newRow("basic unterminated string") << basic << "x = 1\n  y = \"abc\n" << 2 << 7 << "Unterminated string";
}

// Only a substring of the message is checked, so rows can give a fragment such as "redeclared".
void TestScriptLanguage::compileErrors()
{
    QFETCH(ScriptDialect, dialect);
    QFETCH(QString, source);
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(QString, message);
    ScriptEngine engine(dialect);
    engine.setSource(source);
    // compile reports failure by throwing; reaching QFAIL means the source compiled when it should
    // not have.
    try {
        engine.compile();
        QFAIL("no compile error");
    } catch (const ScriptCompileError &error) {
        QVERIFY2(error.message().contains(message), qPrintable(error.message()));
        QCOMPARE(error.line(), line);
        QCOMPARE(error.column(), column);
    }
    // A failed compile leaves the engine uncompiled but keeps the source text as set.
    QVERIFY(!engine.isCompiled());
    QCOMPARE(engine.source(), source);
}

// Several calls on one engine: each runtime error is caught and the engine is called again, so a
// thrown error must leave it usable for the next call.
void TestScriptLanguage::runtimeErrorNamesRoutine()
{
    ScriptEngine engine;
    engine.setSource(QStringLiteral("procedure Inner;\nbegin\n  raise Exception.Create('bad data');\nend;\n"
                                    "procedure Outer; begin Inner; end;\n"
                                    "function Divide(n: Integer): Integer;\nbegin\n  Result := 10 div n;\nend;\n"
                                    "function Deep(n: Integer): Integer; begin Result := Deep(n + 1); end;"));
    engine.compile();
    try {
        engine.call(QStringLiteral("Outer"));
        QFAIL("no runtime error");
    } catch (const ScriptRuntimeError &error) {
        QCOMPARE(error.message(), QStringLiteral("bad data"));
        // The routine reported is Inner, where the raise happened, not Outer, which was called
        // from the host.
        QCOMPARE(error.routine(), QStringLiteral("Inner"));
        QCOMPARE(error.line(), 3);
    }
    try {
        engine.call(QStringLiteral("Divide"), {0});
        QFAIL("no runtime error");
    } catch (const ScriptRuntimeError &error) {
        QCOMPARE(error.className(), QStringLiteral("EDivByZero"));
        QCOMPARE(error.routine(), QStringLiteral("Divide"));
        QCOMPARE(error.line(), 8);
    }
    // Deep recurses without end; the engine must stop it with a script error named "Stack
    // overflow" rather than exhausting the host stack.
    try {
        engine.call(QStringLiteral("Deep"), {0});
        QFAIL("no runtime error");
    } catch (const ScriptRuntimeError &error) {
        QCOMPARE(error.message(), QStringLiteral("Stack overflow"));
        QCOMPARE(error.routine(), QStringLiteral("Deep"));
    }
    // Calling a routine name that does not exist raises ScriptRuntimeError instead of returning a
    // value.
    QVERIFY_THROWS_EXCEPTION(ScriptRuntimeError, engine.call(QStringLiteral("Missing")));
    // Routine lookup ignores case, so "divide" finds Divide: 10 div 5 = 2.
    QCOMPARE(engine.call(QStringLiteral("divide"), {5}).toInt(), 2);
}

void TestScriptLanguage::hostExceptionsBecomeScriptExceptions()
{
    ScriptEngine engine;
    // The host function throws a plain std::runtime_error; the engine must turn it into a script
    // exception whose message is what() returns.
    engine.defineFunction(QStringLiteral("Fails"), 0, false, ScriptValue::Type::Empty,
                          [](QList<ScriptValue> &) -> ScriptValue { throw std::runtime_error("host said no"); });
    engine.setSource(QStringLiteral("function Caught: String; begin try Fails; except on E: Exception do Result := E.Message; end; end;\n"
                                    "procedure Uncaught;\nbegin\n  Fails;\nend;"));
    engine.compile();
    // Inside a script try, the host exception is caught by an `on E: Exception` handler.
    QCOMPARE(engine.call(QStringLiteral("Caught")).toText(), QStringLiteral("host said no"));
    try {
        engine.call(QStringLiteral("Uncaught"));
        QFAIL("no runtime error");
    } catch (const ScriptRuntimeError &error) {
        QCOMPARE(error.message(), QStringLiteral("host said no"));
        QCOMPARE(error.routine(), QStringLiteral("Uncaught"));
        QCOMPARE(error.line(), 4);
    }
}

void TestScriptLanguage::routineByNameWithOneTextArgument()
{
    // No runMain here: Calls holds no value before the first call and still counts from zero, as
    // the total 11 shows.
    ScriptEngine engine;
    engine.setSource(QStringLiteral("var Calls: Integer;\n"
                                    "function DataChange(s: String): String; begin Calls := Calls + 1; Result := Copy(s, 1, 7); end;\n"
                                    "procedure NoArgs; begin Calls := Calls + 10; end;\n"
                                    "function Count: Integer; begin Result := Calls; end;"));
    engine.compile();
    // The lookup ignores case; Copy(s, 1, 7) keeps the first 7 characters, "DataSet", dropping the
    // rest, including the CR LF.
    QCOMPARE(engine.call(QStringLiteral("DATACHANGE"), {QStringLiteral("DataSet=Diario, Field=Importe\r\n")}).toVariant(),
             QVariant(QStringLiteral("DataSet")));
    // A procedure returns an empty value.
    QVERIFY(engine.call(QStringLiteral("NoArgs")).isEmpty());
    // Globals persist between calls: one DataChange call adds 1 and NoArgs adds 10, giving 11.
    QCOMPARE(engine.call(QStringLiteral("Count")).toInt(), 11);
    QVERIFY(engine.hasRoutine(QStringLiteral("datachange")));
    QVERIFY(!engine.hasRoutine(QStringLiteral("FormCloseQuery")));
    // clear drops both the compiled program and the source text.
    engine.clear();
    QVERIFY(!engine.isCompiled());
    QVERIFY(engine.source().isEmpty());
}

// AnsiUpperCase and AnsiLowerCase map every character of Unicode as Qt does, to several where it does ("ß" to
// "SS"), in a text that holds them all.
void TestScriptLanguage::caseOfAllLettersFollowsQt_data()
{
    QTest::addColumn<bool>("upper");
    QTest::newRow("upper") << true;
    QTest::newRow("lower") << false;
}

void TestScriptLanguage::caseOfAllLettersFollowsQt()
{
    QFETCH(bool, upper);
    QString text;
    // Builds a text of every code point from 1 up to 0x1FFFF, skipping the surrogate range that
    // cannot stand alone, so both Unicode planes checked are covered in one comparison.
    for (char32_t c = 1; c < 0x20000; ++c)
        if (!QChar::isSurrogate(c))
            text += QString::fromUcs4(&c, 1);
    text += QChar(0xD800);   // a lone surrogate stays as it is
    // Compares the whole text at once; where one character maps to several, every later position
    // shifts, so any mismatch in length shows up as a failed comparison.
    QCOMPARE(ScriptTextFunctions::changedCase(text, upper, true), upper ? text.toUpper() : text.toLower());
}

// The search for long parts finds what Qt's finds, first and last, from every place.
void TestScriptLanguage::searchFindsWhatQtFinds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("part");
    QTest::addColumn<bool>("caseSensitive");

    // 30 copies of "ab" then "c": 61 characters, repeated patterns that stress any search that
    // shifts past a partial match.
    const QString ab = QStringLiteral("ab").repeated(30) + QLatin1Char('c');
    QTest::newRow("twice") << ab + ab << QStringLiteral("ab").repeated(20) + QLatin1Char('c') << true;
    QTest::newRow("overlapping") << QStringLiteral("a").repeated(120) << QStringLiteral("a").repeated(40) << true;
    // The part repeats a prefix that is also a suffix, so a wrong shift after a partial match
    // would skip a real occurrence.
    QTest::newRow("borders of the part") << QStringLiteral("aabaabaaab").repeated(12) << QStringLiteral("aabaabaaab").repeated(2) + "aab" << true;
    QTest::newRow("not there") << QStringLiteral("a").repeated(100) << QStringLiteral("a").repeated(30) + QLatin1Char('b') << true;
    // A part longer than the text must give -1 from both directions at every starting place.
    QTest::newRow("longer than the text") << QStringLiteral("abc") << QStringLiteral("abc").repeated(10) << true;
    QTest::newRow("case kept") << ab + ab.toUpper() << ab.toUpper() << true;
    QTest::newRow("case ignored") << ab + ab.toUpper() << ab.toUpper() << false;
    // Case-insensitive matching must fold accented letters too, so "ñandú" matches "ÑANDÚ" and
    // "Ñandú".
    QTest::newRow("accents without regard to case") << QStringLiteral("Árbol ÑANDÚ Ñandú ").repeated(6) << QStringLiteral("ñandú ñandú árbol ñandú") << false;
    // Letters outside the first plane take two UTF-16 units each; the part uses their lowercase
    // forms and must still match case-insensitively.
    QTest::newRow("beyond the first plane without regard to case")
        << QString::fromUtf8("x\U00010400\U00010401\U00010402").repeated(8) << QString::fromUtf8("\U00010428\U00010429\U0001042Ax").repeated(4) << false;
}

void TestScriptLanguage::searchFindsWhatQtFinds()
{
    QFETCH(QString, text);
    QFETCH(QString, part);
    QFETCH(bool, caseSensitive);
    // Guards each row: a part no longer than kShortPart would not exercise the long-part search
    // this test is meant for.
    QVERIFY(part.size() > ScriptTextSearch::kShortPart);
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const ScriptTextSearch search(text, part, cs);
    // Checks every start position, including text.size(), for both first and last occurrence, so
    // boundary starts are covered as well as the middle.
    for (qsizetype from = 0; from <= text.size(); ++from) {
        QCOMPARE(search.indexOf(from), text.indexOf(part, from, cs));
        QCOMPARE(search.lastIndexOf(from), text.lastIndexOf(part, from, cs));
    }
}

// Runs the tests with a non-GUI application object; the .moc include is needed because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestScriptLanguage)
#include "tst_scriptlanguage.moc"

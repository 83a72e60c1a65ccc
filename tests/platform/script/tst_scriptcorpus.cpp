/*
 * Runs a corpus of short Pascal and Basic programs through ScriptEngine and compares everything
 * each one writes with an expected string. Each *_data slot fills the source and expected columns
 * through columns(), and the matching test slot passes its dialect to check. check hands each row
 * to run. run builds a new engine for every program, with TStringList registered, the separators
 * set, and output and message hooks that append to one string; compile and runtime errors are
 * caught and appended as text. dialectChoice instead lets the engine pick the dialect and expects
 * the chosen one named first.
 */
#include "ScriptCompileError.h"
#include "ScriptEngine.h"
#include "ScriptRuntimeError.h"
#include "TStringList.h"

#include <QTest>

// Lets ScriptDialect be held in QVariant and test data.
Q_DECLARE_METATYPE(ScriptDialect)

namespace {

// Runs the main block and answers what the script wrote (WriteLn, Write, Print, ShowMessage), without the
// last line break; an error ends the text with "error: " or "compile error: " and its message.
QString run(ScriptDialect dialect, const QString &source, bool anyDialect = false)
{
    // A new engine per program, so no variables, registrations or stop state carry over from one
    // row to the next.
    ScriptEngine engine(dialect);
    engine.registerClass(&TStringList::staticMetaObject, false);
    // The rows expect a decimal comma and dots between thousands, e.g. Format '%n' of 1234567.891
    // writes 1.234.567,89.
    engine.setFormatSettings({QLatin1Char(','), QLatin1Char('.')});
    QString out;
    // Output text is appended as it comes, since WriteLn supplies its own line break; each message
    // gets a line break so ShowMessage and MsgBox lines read like WriteLn lines.
    engine.setOutputHook([&](const QString &text) { out += text; });
    engine.setMessageHook([&](const QString &text) { out += text + QLatin1Char('\n'); });
    try {
        engine.setSource(source);
        // compileAnyDialect lets the engine choose, and dialect() then tells which one it picked.
        if (anyDialect)
            engine.compileAnyDialect();
        else
            engine.compile();
        // The tag is written only after compilation succeeds, so a row whose compile fails has no
        // tag line.
        if (anyDialect)
            out += engine.dialect() == ScriptDialect::Basic ? QStringLiteral("[Basic]\n") : QStringLiteral("[Pascal]\n");
        // Text written before a runtime error stays in out, e.g. "a" and then "error: b" when a
        // raise ends the main block.
        engine.runMain();
    } catch (const ScriptCompileError &error) {
        out += QStringLiteral("compile error: ") + error.message() + QLatin1Char('\n');
    } catch (const ScriptRuntimeError &error) {
        out += QStringLiteral("error: ") + error.message() + QLatin1Char('\n');
    }
    // Only one final line break is removed: "a\r\nb\r\nc\r\n3" keeps the CRLFs that the string
    // list writes, and "1 3 5 7 " keeps its trailing space.
    if (out.endsWith(QLatin1Char('\n')))
        out.chop(1);
    return out;
}

// Every data slot uses the same two text columns, which check and dialectChoice fetch by name.
void columns()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("expected");
}

} // namespace

// Small everyday programs in both dialects, each with what it must write, grouped by feature.
class TestScriptCorpus : public QObject {
    Q_OBJECT

private slots:
    void pascalStatements_data();
    // Each test slot only names the dialect; the rows come from the _data slot of the same name.
    void pascalStatements() { check(ScriptDialect::Pascal); }
    void pascalRoutines_data();
    void pascalRoutines() { check(ScriptDialect::Pascal); }
    void pascalTypes_data();
    void pascalTypes() { check(ScriptDialect::Pascal); }
    void pascalText_data();
    void pascalText() { check(ScriptDialect::Pascal); }
    void pascalNumbersAndDates_data();
    void pascalNumbersAndDates() { check(ScriptDialect::Pascal); }
    void pascalObjects_data();
    void pascalObjects() { check(ScriptDialect::Pascal); }
    void pascalErrors_data();
    void pascalErrors() { check(ScriptDialect::Pascal); }
    void basicStatements_data();
    void basicStatements() { check(ScriptDialect::Basic); }
    void basicFunctions_data();
    void basicFunctions() { check(ScriptDialect::Basic); }
    void basicErrors_data();
    void basicErrors() { check(ScriptDialect::Basic); }
    void dialectChoice_data();
    void dialectChoice();

private:
    static void check(ScriptDialect dialect)
    {
        QFETCH(QString, source);
        QFETCH(QString, expected);
#if defined(__SANITIZE_ADDRESS__)
        // Frames are several times larger under the address sanitizer: the stack guard ends this depth early.
        if (QLatin1String(QTest::currentDataTag()) == QLatin1String("recursion in the thousands"))
            QSKIP("native frames too large under the address sanitizer");
#endif
        // The expected text is compared with the whole output, error lines included.
        QCOMPARE(run(dialect, source), expected);
    }
};

void TestScriptCorpus::pascalStatements_data()
{
    columns();
    QTest::newRow("hello") << "begin WriteLn('Hola'); end." << "Hola";
    // A Pascal source made only of statements, with no begin..end, is expected to run as the main
    // block.
    QTest::newRow("statements without begin") << "WriteLn(1 + 2);\nWriteLn('x');" << "3\nx";
    QTest::newRow("for sum") << "var i, s: Integer;\nbegin s := 0; for i := 1 to 10 do s := s + i; WriteLn(s); end." << "55";
    QTest::newRow("for downto") << "var i: Integer;\nbegin for i := 3 downto 1 do Write(i); WriteLn; end." << "321";
    QTest::newRow("for over characters") << "var c: Char; s: string;\nbegin for c := 'a' to 'e' do s := s + c; WriteLn(s); end." << "abcde";
    // n goes 1, 3, 9, 27, 81, 243 and the loop stops at the first value not below 100.
    QTest::newRow("while") << "var n: Integer;\nbegin n := 1; while n < 100 do n := n * 3; WriteLn(n); end." << "243";
    // n goes 10, 6, 2, -2, and the loop ends after the body first leaves n below 0.
    QTest::newRow("repeat until") << "var n: Integer;\nbegin n := 10; repeat n := n - 4; until n < 0; WriteLn(n); end." << "-2";
    // Even numbers skip the Write, and at 9 Break ends the loop, so only 1 3 5 7 are written, each
    // followed by a space.
    QTest::newRow("break and continue")
        << "var i: Integer;\nbegin for i := 1 to 10 do begin if i mod 2 = 0 then Continue; if i > 7 then Break; Write(i, ' '); end; end."
        << "1 3 5 7 ";
    // 1 writes a, 2 and 3 share a label and write b, and 4 falls to else and writes c.
    QTest::newRow("case with ranges and else")
        << "var i: Integer;\nbegin for i := 1 to 4 do case i of 1: Write('a'); 2, 3: Write('b'); else Write('c'); end; end." << "abbc";
    QTest::newRow("case of strings")
        << "var s: string;\nbegin s := 'dos'; case s of 'uno': WriteLn(1); 'dos': WriteLn(2); end; end." << "2";
    QTest::newRow("if else chain")
        << "var n: Integer;\nbegin n := 0; if n > 0 then WriteLn('pos') else if n < 0 then WriteLn('neg') else WriteLn('cero'); end."
        << "cero";
    QTest::newRow("boolean logic") << "begin WriteLn((1 < 2) and not (2 < 1), ' ', (1 > 2) or (3 = 3), ' ', True xor True); end."
                                   << "True True False";
    QTest::newRow("in set") << "var c: Char;\nbegin c := 'q'; if c in ['a'..'z'] then WriteLn('letra'); if not (5 in [1, 2, 3]) then WriteLn('no'); end."
                            << "letra\nno";
    QTest::newRow("with statement on a record")
        << "type TP = record X, Y: Integer; end;\nvar p: TP;\nbegin with p do begin X := 1; Y := X + 1; end; WriteLn(p.X, p.Y); end." << "12";
    QTest::newRow("global initialised variable") << "var Total: Integer = 5;\nbegin Total := Total * 2; WriteLn(Total); end." << "10";
    // Assigning an undeclared name in the main block is expected to declare it, while reading one
    // that was never assigned fails to compile (see "undeclared identifier").
    QTest::newRow("undeclared variable in main block") << "begin x := 4; WriteLn(x * 2); end." << "8";
    QTest::newRow("comments of all kinds") << "{ a } (* b *) // c\nbegin WriteLn('ok'); { d } end." << "ok";
}

void TestScriptCorpus::pascalRoutines_data()
{
    columns();
    QTest::newRow("function and procedure")
        << "function Doble(n: Integer): Integer; begin Result := n * 2; end;\nprocedure Saluda(s: string); begin WriteLn('Hola ', s); end;\n"
           "begin Saluda('Ana'); WriteLn(Doble(21)); end."
        << "Hola Ana\n42";
    // Swap exchanges through var parameters, so x and y print as 2 then 1.
    QTest::newRow("var parameters") << "procedure Swap(var a, b: Integer); var t: Integer; begin t := a; a := b; b := t; end;\n"
                                       "var x, y: Integer;\nbegin x := 1; y := 2; Swap(x, y); WriteLn(x, y); end."
                                    << "21";
    // Add(1) uses the default b = 10 and gives 11; Add(1, 1) gives 2.
    QTest::newRow("default parameter") << "function Add(a: Integer; b: Integer = 10): Integer; begin Result := a + b; end;\n"
                                          "begin WriteLn(Add(1), ' ', Add(1, 1)); end."
                                       << "11 2";
    // AddIt changes acc in Total's frame: 1 + 2 + 3 + 4 = 10.
    QTest::newRow("nested routine reads and writes the outer locals")
        << "function Total(n: Integer): Integer;\nvar acc, i: Integer;\n  procedure AddIt(k: Integer);\n  begin acc := acc + k; end;\n"
           "begin acc := 0; for i := 1 to n do AddIt(i); Result := acc; end;\nbegin WriteLn(Total(4)); end."
        << "10";
    QTest::newRow("nested routines two levels deep")
        << "procedure A;\nvar s: string;\n  procedure B;\n    procedure C; begin s := s + 'c'; end;\n  begin s := s + 'b'; C; end;\n"
           "begin s := 'a'; B; WriteLn(s); end;\nbegin A; end."
        << "abc";
    // Go(100) adds 100 down to 1, which is 5050.
    QTest::newRow("recursive nested routine")
        << "function Sum(n: Integer): Integer;\n  function Go(k: Integer): Integer; begin if k = 0 then Result := 0 else Result := k + Go(k - 1); end;\n"
           "begin Result := Go(n); end;\nbegin WriteLn(Sum(100)); end."
        << "5050";
    // Check skips this row under the address sanitizer, where the stack guard ends the recursion
    // before depth 5000.
    QTest::newRow("recursion in the thousands")
        << "function Depth(n: Integer): Integer; begin if n = 0 then Result := 0 else Result := 1 + Depth(n - 1); end;\n"
           "begin WriteLn(Depth(5000)); end."
        << "5000";
    // A(2) calls B, declared forward and defined later: 2 * 10 + 1 = 21.
    QTest::newRow("forward declaration") << "function B(n: Integer): Integer; forward;\nfunction A(n: Integer): Integer; begin Result := B(n) + 1; end;\n"
                                            "function B(n: Integer): Integer; begin Result := n * 10; end;\nbegin WriteLn(A(2)); end."
                                         << "21";
    // Exit('pos') sets the result and leaves before Result := 'no' runs.
    QTest::newRow("exit with value") << "function F(n: Integer): string; begin if n > 0 then Exit('pos'); Result := 'no'; end;\n"
                                        "begin WriteLn(F(1), F(0)); end."
                                     << "posno";
    QTest::newRow("function name as result") << "function F: Integer; begin F := 7; end;\nbegin WriteLn(F); end." << "7";
}

void TestScriptCorpus::pascalTypes_data()
{
    columns();
    // The bounds are High(Int64) - 1 and High(Int64), so the length High - Low + 1 must come out
    // as 2 without overflowing.
    QTest::newRow("static array at the end of the integers")
        << "type TEnd = array[9223372036854775806..9223372036854775807] of Integer;\nvar a: TEnd;\n"
           "begin a[High(Int64)] := 5; WriteLn(Length(a), ' ', a[9223372036854775807], ' ', High(TEnd), ' ', Low(TEnd)); end."
        << "2 5 9223372036854775807 9223372036854775806";
    QTest::newRow("record copied on assignment")
        << "type TPoint = record X, Y: Integer; end;\nvar p, q: TPoint;\nbegin p.X := 1; q := p; q.X := 5; WriteLn(p.X, ' ', q.X); end."
        << "1 5";
    // Change writes to a copy, so a.X is still 1; ChangeVar writes through var, giving 7, so the
    // output is "17".
    QTest::newRow("record parameter is a copy")
        << "type TPoint = record X: Integer; end;\nprocedure Change(p: TPoint); begin p.X := 9; end;\n"
           "procedure ChangeVar(var p: TPoint); begin p.X := 7; end;\nvar a: TPoint;\nbegin a.X := 1; Change(a); Write(a.X); ChangeVar(a); WriteLn(a.X); end."
        << "17";
    QTest::newRow("array of records")
        << "type TItem = record Name: string; Qty: Integer; end;\nvar items: array[1..2] of TItem; i: Integer;\n"
           "begin items[1].Name := 'pan'; items[1].Qty := 2; items[2].Name := 'leche'; items[2].Qty := 1;\n"
           "for i := 1 to 2 do WriteLn(items[i].Name, '=', items[i].Qty); end."
        << "pan=2\nleche=1";
    QTest::newRow("nested record") << "type TA = record V: Integer; end;\nTB = record A: TA; end;\nvar b: TB;\nbegin b.A.V := 3; WriteLn(b.A.V); end."
                                   << "3";
    // Verde is the second value, so its Ord is 1, and High(TColor) is Azul with Ord 2.
    QTest::newRow("enumeration") << "type TColor = (Rojo, Verde, Azul);\nvar c: TColor;\nbegin c := Verde; WriteLn(Ord(c), ' ', Ord(High(TColor)), ' ', c = Verde); end."
                                 << "1 2 True";
    QTest::newRow("for over an enumeration")
        << "type TDay = (Lun, Mar, Mie);\nvar d: TDay; n: Integer;\nbegin n := 0; for d := Lun to Mie do n := n + 1; WriteLn(n); end." << "3";
    QTest::newRow("array type") << "type TArr = array[1..3] of Integer;\nvar a: TArr; i: Integer;\nbegin for i := Low(a) to High(a) do a[i] := i * i; WriteLn(a[3]); end."
                                << "9";
    // m[2, 3] = 23 and m[3][1] = 31; both index forms must reach the same element.
    QTest::newRow("two-dimensional array")
        << "var m: array[1..3, 1..3] of Integer; i, j: Integer;\nbegin for i := 1 to 3 do for j := 1 to 3 do m[i, j] := i * 10 + j; WriteLn(m[2, 3], ' ', m[3][1]); end."
        << "23 31";
    QTest::newRow("array of arrays") << "var m: array[0..1] of array[0..1] of string;\nbegin m[1][0] := 'x'; WriteLn(m[1, 0]); end." << "x";
    // SetLength(m, 2, 3) gives 2 rows of 3, so the output is "2", "3" and the stored 5 joined as
    // "235".
    QTest::newRow("dynamic two-dimensional array")
        << "var m: array of array of Integer;\nbegin SetLength(m, 2, 3); m[1, 2] := 5; WriteLn(Length(m), Length(m[0]), m[1, 2]); end." << "235";
    QTest::newRow("typed constant array")
        << "const Dias: array[1..3] of string = ('lunes', 'martes', 'miércoles');\nbegin WriteLn(Dias[2]); end." << "martes";
    QTest::newRow("typed constant matrix") << "const M: array[0..1, 0..1] of Integer = ((1, 2), (3, 4));\nbegin WriteLn(M[1, 0]); end." << "3";
    QTest::newRow("typed constant record") << "type TP = record X, Y: Integer; end;\nconst Origen: TP = (X: 1; Y: 2);\nbegin WriteLn(Origen.Y); end."
                                           << "2";
    // The bound N - 1 is worked out at compile time, so High(a) is 2.
    QTest::newRow("array bounds from constants") << "const N = 3;\nvar a: array[0..N - 1] of Integer;\nbegin WriteLn(High(a)); end." << "2";
    QTest::newRow("subrange and set") << "type TDigit = 0..9;\nvar d: TDigit; s: set of Char;\nbegin d := 7; s := ['a', 'b']; Include(s, 'c');\n"
                                         "WriteLn(d, ' ', 'c' in s, ' ', 'z' in s); end."
                                      << "7 True False";
    // a + b holds all three colours, a * b holds only Verde, and a - b holds only Rojo, which
    // gives 3, 1, 1, True, True.
    QTest::newRow("set operations") << "type TColor = (Rojo, Verde, Azul);\nvar a, b: set of TColor;\n"
                                       "begin a := [Rojo, Verde]; b := [Verde, Azul]; WriteLn(Length(a + b), Length(a * b), Length(a - b), Verde in a * b, Rojo in a - b); end."
                                    << "311TrueTrue";
    // Inc moves 'a' to 'b' and then by 2 to 'd'; assigning nil empties the dynamic array, so its
    // length is 0.
    QTest::newRow("inc on a character and nil to an array")
        << "var c: Char; a: array of Integer;\nbegin c := 'a'; Inc(c); Inc(c, 2); SetLength(a, 3); a := nil; WriteLn(c, Length(a)); end." << "d0";
    QTest::newRow("for in over an array") << "var a: array of Integer; x, s: Integer;\nbegin a := [1, 2, 3]; s := 0; for x in a do s := s + x; WriteLn(s); end."
                                          << "6";
    // Integer wraps at 32 bits: MaxInt + 1 gives -2147483648, Byte 255 + 1 gives 0, and Int64
    // holds 2147483648.
    QTest::newRow("integer is 32-bit") << "var i: Integer; b: Byte; w: Int64;\nbegin i := MaxInt; i := i + 1; b := 255; b := b + 1; w := MaxInt; w := w + 1;\n"
                                          "WriteLn(i, ' ', b, ' ', w); end."
                                       << "-2147483648 0 2147483648";
    QTest::newRow("typecasts") << "begin WriteLn(Integer('12') + 1, ' ', Char(65), ' ', string(5)); end." << "13 A 5";
    QTest::newRow("High and Low of types") << "begin WriteLn(High(Integer), ' ', Low(Byte), ' ', High(Word)); end." << "2147483647 0 65535";
    // b and r are copies, so a[0] and m[0][0] keep 1 while b[0] becomes 99; e shares d's storage,
    // so d[0] reads the 7 written through e.
    QTest::newRow("static arrays are values, dynamic ones references")
        << "var a, b: array[0..2] of Integer; m: array[0..1] of array[0..1] of Integer; r: array[0..1] of Integer; d, e: array of Integer;\n"
           "begin a[0] := 1; b := a; b[0] := 99; m[0][0] := 1; r := m[0]; r[0] := 5; SetLength(d, 1); e := d; e[0] := 7;\n"
           "WriteLn(a[0], ' ', b[0], ' ', m[0][0], ' ', d[0]); end."
        << "1 99 1 7";
    // The value parameter gets a copy, so a[0] stays 1; the var parameter writes 5, so the output
    // is "15".
    QTest::newRow("static array parameter is a copy unless var")
        << "type TArr = array[0..2] of Integer;\nprocedure Change(x: TArr); begin x[0] := 7; end;\n"
           "procedure ChangeVar(var x: TArr); begin x[0] := 5; end;\nvar a: TArr;\nbegin a[0] := 1; Change(a); Write(a[0]); ChangeVar(a); WriteLn(a[0]); end."
        << "15";
}

void TestScriptCorpus::pascalText_data()
{
    columns();
    // A count of 0 or below gives empty text, and leaving out the count copies to the end:
    // Copy('abcdef', 3) is "cdef".
    QTest::newRow("copy with counts below one") << "begin WriteLn('[', Copy('abc', 2, 0), '][', Copy('abc', 2, -1), '][', Copy('abcdef', 3), ']'); end."
                                                << "[][][cdef]";
    // "bc" is clipped at the end of the text, a start of 0 still yields "a", and a start past the
    // end yields nothing, which gives "bca".
    QTest::newRow("copy beyond the end") << "begin WriteLn(Copy('abc', 2, 10), Copy('abc', 0, 1), Copy('abc', 5, 1)); end." << "bca";
    // Positions count from 1 and 0 means not found: "la" is found at 3 in "Hola".
    QTest::newRow("pos and length") << "begin WriteLn(Pos('la', 'Hola'), ' ', Pos('x', 'Hola'), ' ', Length('Hola')); end." << "3 0 4";
    QTest::newRow("ansi functions") << "begin WriteLn(AnsiUpperCase('ñandú'), ' ', AnsiLowerCase('ÁRBOL'), ' ', AnsiPos('d', 'abcd'), ' ',\n"
                                       "AnsiCompareText('abc', 'ABC'), ' ', AnsiSameText('Sí', 'SÍ'), ' ', AnsiContainsText('Recibo', 'CIB'), ' ',\n"
                                       "AnsiStartsText('re', 'Recibo'), ' ', AnsiReplaceText('a-A', 'a', 'o')); end."
                                    << "ÑANDÚ árbol 4 0 True True True o-o";
    QTest::newRow("case and trim") << "begin WriteLn('[', UpperCase(Trim('  ab ')), '][', TrimLeft(' x '), '][', TrimRight(' y '), ']'); end."
                                   << "[AB][x ][ y]";
    QTest::newRow("string replace flags") << "begin WriteLn(StringReplace('aXbx', 'x', '-', [rfReplaceAll, rfIgnoreCase]), ' ', StringReplace('aaa', 'a', 'b', [])); end."
                                          << "a-b- baa";
    QTest::newRow("characters") << "begin WriteLn(Chr(65), Ord('a'), ' ', UpCase('q'), Succ('a'), Pred('c')); end." << "A97 Qbb";
    // AnsiUpperCase may lengthen text (ß becomes SS), the lower case of İ has length 2, and plain
    // UpperCase is expected to leave ß alone.
    QTest::newRow("letters whose case takes several characters")
        << "begin WriteLn(AnsiUpperCase('Straße, ŉ'), ' ', Length(AnsiLowerCase('İ')), ' ', UpperCase('straße'), ' ', AnsiLowerCase('ÀÉ')); end."
        << "STRASSE, ʼN 2 STRAßE àé";
    // QuotedStr of a text holding two quotes doubles both and wraps them, giving six quotes;
    // DequotedStr is expected to return text without a closing quote unchanged.
    QTest::newRow("quotes doubled and undone")
        << "begin WriteLn(QuotedStr(''''''), ' ', AnsiQuotedStr('a\"b', '\"'), ' ', DequotedStr('''a''''b'''), ' ', DequotedStr('''x'),\n"
           "' ', AnsiDequotedStr('\"x\"\"\"\"y\"', '\"'), ' ', DequotedStr('''')); end."
        << "'''''' \"a\"\"b\" a'b 'x x\"\"y '";
    // Parts longer than a few characters are found by another search than short ones.
    QTest::newRow("long parts found")
        << "var s, t: string;\nbegin s := DupeString('ab', 20) + 'c'; t := DupeString('ab', 30) + 'c' + DupeString('AB', 30) + 'C';\n"
           "WriteLn(Pos(s, t), ' ', Pos(s, t, 22), ' ', Pos(UpperCase(s), t), ' ', ContainsText(t, UpperCase(s)), ' ', ContainsStr(t, s + 'x'), ' ',\n"
           "Length(StringReplace(t, s, '-', [rfReplaceAll, rfIgnoreCase])), ' ', ReplaceStr(t, s, '-') = DupeString('ab', 10) + '-' + Copy(t, 62, 61)); end."
        << "21 0 82 True False 42 True";
    // Index 1 is the first character, so s[1] := 'p' turns gato into pato.
    QTest::newRow("string indexing") << "var s: string;\nbegin s := 'gato'; s[1] := 'p'; WriteLn(s, ' ', s[4], ' ', Length(s)); end." << "pato o 4";
    // Delete(s, 2, 3) leaves "aef", and inserting "XY" at 2 gives "aXYef".
    QTest::newRow("delete and insert") << "var s: string;\nbegin s := 'abcdef'; Delete(s, 2, 3); Insert('XY', s, 2); WriteLn(s); end." << "aXYef";
    QTest::newRow("quoted and duplicated") << "begin WriteLn(QuotedStr('o''k'), ' ', DupeString('ab', 3), ' ', StringOfChar('*', 4), ' ', ReverseString('abc')); end."
                                           << "'o''k' ababab **** cba";
    QTest::newRow("left, right, mid") << "begin WriteLn(LeftStr('abcdef', 2), RightStr('abcdef', 2), MidStr('abcdef', 3, 2)); end." << "abefcd";
    // Text plus a number adds when the text reads as a number ('12' + 3 is 15), and appends
    // otherwise ('a' + 1 is "a1"); two texts are always joined.
    QTest::newRow("text plus number adds when the text reads as one") << "var v: Variant;\nbegin v := '12'; WriteLn(v + 3, ' ', '12' + 3, ' ', 'a' + 1, ' ', '1' + '2'); end."
                                                                       << "15 15 a1 12";
    // IntToHex(255, 4) pads to four digits, giving 00FF.
    QTest::newRow("int to str and back") << "begin WriteLn(IntToStr(42) + '!', ' ', StrToInt('17') + 1, ' ', StrToIntDef('x', -1), ' ', IntToHex(255, 4)); end."
                                         << "42! 18 -1 00FF";
    // %.2f of 3.14159 writes 3,14; %8.1f of 2.25 writes 2,3 padded to 8 characters; and %n adds
    // the thousands dots.
    QTest::newRow("format with spanish separators") << "begin WriteLn(Format('%s=%d %.2f %8.1f %n', ['a', 5, 3.14159, 2.25, 1234567.891])); end."
                                                    << "a=5 3,14      2,3 1.234.567,89";
    // '#.##' of 0 is expected to write nothing, and the part after ';' formats negative values, so
    // -3 becomes (3,00).
    QTest::newRow("format float with spanish separators")
        << "begin WriteLn(FormatFloat('#,##0.00', 1234.5), ' ', FormatFloat('0.##', 2.5), ' [', FormatFloat('#.##', 0), '] ', FormatFloat('0.00;(0.00)', -3)); end."
        << "1.234,50 2,5 [] (3,00)";
    // FloatToStr writes the decimal comma and StrToFloat reads it, with dots as thousands; a float
    // passed straight to WriteLn, such as 1234.5, is expected with a dot.
    QTest::newRow("float to str writes the decimal comma")
        << "begin WriteLn(FloatToStr(1.5), ' ', StrToFloat('2,5') * 2, ' ', StrToFloat('1.234,5'), ' ', FloatToStr(1E20), ' ', StrToFloat(FloatToStr(-0.125))); end."
        << "1,5 5 1234.5 1E20 -0.125";
    QTest::newRow("building text in a loop") << "var s: string; i: Integer;\nbegin for i := 1 to 5 do s := s + IntToStr(i) + ','; WriteLn(s); end."
                                             << "1,2,3,4,5,";
    // s is read before F runs, so s + F joins "a" with "b" even though F sets s to "zz".
    QTest::newRow("append keeps the text from before a call that changes it")
        << "var s: string;\nfunction F: string; begin s := 'zz'; Result := 'b'; end;\nbegin s := 'a'; s := s + F; WriteLn(s); end." << "ab";
    // The Ansi forms are expected to compare by language: Álvarez sorts before beta (-1) and a
    // before B. The plain forms give 1 for both, and AnsiCompareText treats ÁRBOL and árbol as
    // equal.
    QTest::newRow("ansi comparisons follow the language")
        << "begin WriteLn(AnsiCompareText('Álvarez', 'beta'), ' ', CompareText('Álvarez', 'beta'), ' ', AnsiCompareStr('a', 'B'), ' ',\n"
           "CompareStr('a', 'B'), ' ', AnsiCompareStr('a', 'A'), ' ', AnsiCompareText('ÁRBOL', 'árbol')); end."
        << "-1 1 -1 1 -1 0";
    // '*' takes the width or precision from the next argument, giving "   42", "3,14" and "ab  ".
    // After %0:s, a plain %s takes index 1, so the result is "aab"; %1:*d takes width 4 from index
    // 1 and the value 7 from index 2.
    QTest::newRow("format with star and index")
        << "begin WriteLn(Format('[%*d][%.*f][%-*s]', [5, 42, 2, 3.14159, 4, 'ab']), ' ', Format('%1:s-%0:s', ['a', 'b']), ' ',\n"
           "Format('%0:s%0:s%s', ['a', 'b']), ' ', Format('%1:*d', [0, 4, 7])); end."
        << "[   42][3,14][ab  ] b-a aab    7";
    // Searching for empty text is expected to give 0 in every form, even in empty text.
    QTest::newRow("pos of an empty text") << "begin WriteLn(Pos('', 'abc'), Pos('', ''), PosEx('', 'abc', 2), AnsiPos('', 'x')); end." << "0000";
    // Surrounding blanks differ: a trailing blank is rejected while ' 12' is read. Values outside
    // 32 bits, including $FFFFFFFF and 2147483648, fall back to the default, while StrToInt64
    // takes 99999999999 and '-$10' reads as -16.
    QTest::newRow("str to int takes 32-bit integers only")
        << "begin WriteLn(StrToIntDef('12 ', -1), ' ', StrToIntDef('99999999999', -1), ' ', StrToIntDef(' 12', -1), ' ', StrToInt('$FFFFFFFF'), ' ',\n"
           "StrToIntDef('2147483648', -1), ' ', StrToInt('-2147483648'), ' ', StrToInt64('99999999999'), ' ', StrToInt('-$10'));\n"
           "try StrToInt('99999999999'); except on E: EConvertError do WriteLn(E.Message); end; end."
        << "-1 -1 12 -1 -1 -2147483648 99999999999 -16\n'99999999999' is not a valid integer value";
    // A negative value is expected as at least eight hex digits whatever width is asked, and 255
    // with width 1 still writes FF.
    QTest::newRow("int to hex of negative numbers")
        << "begin WriteLn(IntToHex(-1, 8), ' ', IntToHex(-1, 2), ' ', IntToHex(255, 1), ' ', IntToHex(-4294967296, 1)); end."
        << "FFFFFFFF FFFFFFFF FF FFFFFFFF00000000";
    // UpCase is expected to change only a to z, so ñ, é and 1 pass through.
    QTest::newRow("up case changes a to z only") << "begin WriteLn(UpCase('q'), UpCase('ñ'), UpCase('é'), UpCase('1')); end." << "Qñé1";
    // SplitString gives three parts, and p[2] is the third, since the result counts from 0.
    QTest::newRow("split string") << "var p: array of string;\nbegin p := SplitString('a;b;c', ';'); WriteLn(Length(p), p[2]); end." << "3c";
}

void TestScriptCorpus::pascalNumbersAndDates_data()
{
    columns();
    // / always gives a float (3.5), div truncates (3), and -7 mod 2 takes the sign of the dividend
    // (-1).
    QTest::newRow("division kinds") << "begin WriteLn(7 / 2, ' ', 7 div 2, ' ', -7 mod 2, ' ', 2 * 3 + 4); end." << "3.5 3 -1 10";
    // Round ties to even: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2; Trunc(-2.7) drops the
    // fraction to -2.
    QTest::newRow("round ties to even and trunc") << "begin WriteLn(Round(2.5), Round(3.5), Round(-2.5), ' ', Trunc(-2.7), ' ', Frac(1.25)); end."
                                                  << "24-2 -2 0.25";
    QTest::newRow("math") << "begin WriteLn(Abs(-3), ' ', Sqr(4), ' ', Sqrt(16), ' ', Power(2, 10), ' ', Max(3, 7), ' ', Min(3, 7), ' ', Ceil(1.2), ' ', Floor(-1.2)); end."
                          << "3 16 4 1024 7 3 2 -2";
    // RoundTo(1234.5678, -2) keeps two decimals, 1234.57, and SimpleRoundTo(2.345, -2) rounds up
    // to 2.35.
    QTest::newRow("round to") << "begin WriteLn(RoundTo(1234.5678, -2), ' ', SimpleRoundTo(2.345, -2), ' ', IfThen(1 > 0, 'si', 'no')); end."
                              << "1234.57 2.35 si";
    // 3000000000 * 3 must stay in 64 bits and give 9000000000.
    QTest::newRow("int64 arithmetic") << "var a: Int64;\nbegin a := 3000000000; WriteLn(a * 3); end." << "9000000000";
    // IncMonth from 31 January is expected to land on 29 February 2024, the last day of that
    // month.
    QTest::newRow("encode and format dates")
        << "var d: TDateTime;\nbegin d := EncodeDate(2024, 1, 31); WriteLn(FormatDateTime('dd/mm/yyyy', d), ' ', DateToStr(IncMonth(d, 1)), ' ', DayOfWeek(d)); end."
        << "31/01/2024 29/02/2024 4";
    QTest::newRow("decode date") << "var y, m, d: Word;\nbegin DecodeDate(EncodeDate(2023, 12, 5), y, m, d); WriteLn(y, '-', m, '-', d); end." << "2023-12-5";
    // 28/02/2023 + 1 is 01/03/2023, and DaysBetween is expected to give 29 even with the later
    // date first.
    QTest::newRow("date arithmetic") << "begin WriteLn(DateToStr(StrToDate('28/02/2023') + 1), ' ', DaysBetween(EncodeDate(2024, 3, 1), EncodeDate(2024, 2, 1)), ' ',\n"
                                        "FormatDateTime('hh:nn', EncodeTime(14, 5, 0, 0))); end."
                                     << "01/03/2023 29 14:05";
    QTest::newRow("date parts") << "var d: TDateTime;\nbegin d := EncodeDate(2024, 2, 10);\n"
                                   "WriteLn(YearOf(d), ' ', MonthOf(d), ' ', DayOf(d), ' ', DaysInAMonth(2024, 2), ' ', IsLeapYear(2023), ' ',\n"
                                   "DateToStr(StartOfTheMonth(d)), ' ', DateToStr(EndOfTheMonth(d))); end."
                                << "2024 2 10 29 False 01/02/2024 29/02/2024";
}

void TestScriptCorpus::pascalObjects_data()
{
    columns();
    // sl[0], sl.Strings[1] and sl.Items[2] are expected to reach the same list, both for reading
    // and for assigning.
    QTest::newRow("string list basics")
        << "var sl: TStringList; i: Integer;\nbegin sl := TStringList.Create;\n"
           "try sl.Add('pera'); sl.Add('manzana'); sl.Add('uva'); WriteLn(sl.Count, ' ', sl[0], ' ', sl.Strings[1], ' ', sl.Items[2]);\n"
           "sl[0] := 'kiwi'; sl.Strings[1] := 'lima'; for i := 0 to sl.Count - 1 do Write(sl[i], ';'); WriteLn;\n"
           "finally sl.Free; end; end."
        << "3 pera manzana uva\nkiwi;lima;uva;";
    // CommaText keeps "uva blanca" in quotes because it holds a blank, and IndexOf('PERA') is
    // expected to find pera at 1 after the sort.
    QTest::newRow("string list sort and comma text")
        << "var sl: TStringList;\nbegin sl := TStringList.Create; sl.CommaText := 'pera,manzana,\"uva blanca\"'; sl.Sort;\n"
           "WriteLn(sl.CommaText, ' ', sl.Count, ' ', sl.IndexOf('PERA')); end."
        << "manzana,pera,\"uva blanca\" 3 1";
    // Writing Values['color'] adds "color=rojo" as item 0, so talla sits at index 1, and a missing
    // name reads as empty.
    QTest::newRow("string list values and names")
        << "var sl: TStringList;\nbegin sl := TStringList.Create; sl.Values['color'] := 'rojo'; sl.Add('talla=M');\n"
           "WriteLn(sl.Values['talla'], ' ', sl.Names[0], ' ', sl.ValueFromIndex[0], ' ', sl.IndexOfName('talla'), ' [', sl.Values['nada'], ']'); end."
        << "M color rojo 1 []";
    // Text ends each line with CRLF, the last one included, and Write adds no line break, so the
    // count follows right after.
    QTest::newRow("string list text") << "var sl: TStringList;\nbegin sl := TStringList.Create; sl.Text := 'a'#13#10'b'; sl.Add('c'); Write(sl.Text); WriteLn(sl.Count); end."
                                      << "a\r\nb\r\nc\r\n3";
    // The sort is expected to ignore accents and case, placing Álvarez between alfa and Benítez.
    QTest::newRow("string list sorts in the language")
        << "var sl: TStringList;\nbegin sl := TStringList.Create; sl.CommaText := 'Zamora,beta,Benítez,Álvarez,alfa'; sl.Sort; WriteLn(sl.CommaText); end."
        << "alfa,Álvarez,Benítez,beta,Zamora";
    // With Sorted set, the second 'b' is not added.
    QTest::newRow("sorted string list ignores duplicates")
        << "var sl: TStringList;\nbegin sl := TStringList.Create; sl.Sorted := True; sl.Add('b'); sl.Add('a'); sl.Add('b'); WriteLn(sl.CommaText); end."
        << "a,b";
    QTest::newRow("for in over a string list")
        << "var sl: TStringList; s: string; t: string;\nbegin sl := TStringList.Create; sl.CommaText := 'x,y'; for s in sl do t := t + s; WriteLn(t); end."
        << "xy";
    // Inside with, Count is expected to name the list's property (1), not the local set to 99.
    QTest::newRow("with: the object's member wins over a local")
        << "var sl: TStringList; Count: Integer;\nbegin sl := TStringList.Create; sl.Add('a'); Count := 99; with sl do WriteLn(Count); end." << "1";
    QTest::newRow("exception create fmt")
        << "begin try raise Exception.CreateFmt('Valor %d de %s', [5, 'diez']); except on E: Exception do WriteLn(E.Message, ' ', E.ClassName); end; end."
        << "Valor 5 de diez Exception";
    QTest::newRow("exception classes") << "begin try raise EConvertError.Create('mal'); except on E: EDivByZero do WriteLn('div'); on E: EConvertError do WriteLn('conv ', E.Message); end; end."
                                       << "conv mal";
    QTest::newRow("is with exception classes")
        << "begin try StrToInt('x'); except on E: Exception do WriteLn(E is EConvertError, ' ', E is EDivByZero); end; end." << "True False";
    // An object is expected to fit in an Integer and come back through a TStringList cast;
    // comparing it with Integer(sl) gives True.
    QTest::newRow("object held in an integer") << "var sl: TStringList; h: Integer;\nbegin sl := TStringList.Create; sl.Add('z'); h := sl;\n"
                                                  "WriteLn(h > 0, ' ', TStringList(h).Count, ' ', h = Integer(sl)); end."
                                               << "True 1 True";
    // FreeAndNil leaves sl unassigned, and the later sl.Free on nil must not raise.
    QTest::newRow("free and nil") << "var sl: TStringList;\nbegin sl := TStringList.Create; FreeAndNil(sl); WriteLn(Assigned(sl)); sl.Free; end." << "False";
}

void TestScriptCorpus::pascalErrors_data()
{
    columns();
    QTest::newRow("try except with message") << "begin try StrToInt('x'); except WriteLn(ExceptionMessage); end; end." << "'x' is not a valid integer value";
    // The inner finally writes f before the outer except writes e.
    QTest::newRow("finally runs") << "begin try try raise Exception.Create('a'); finally WriteLn('f'); end; except WriteLn('e'); end; end." << "f\ne";
    // The bare raise passes the caught exception on, so the outer handler still prints "dentro".
    QTest::newRow("raise again") << "begin try try raise Exception.Create('dentro'); except Write('x'); raise; end; except on E: Exception do WriteLn(E.Message); end; end."
                                 << "xdentro";
    QTest::newRow("division by zero") << "var z: Integer;\nbegin z := 0; try WriteLn(1 div z); except on E: EDivByZero do WriteLn('div'); end; end." << "div";
    // The runtime error is not caught, so run adds it as "error: " with the bounds in the message.
    QTest::newRow("array index out of bounds") << "var a: array[1..2] of Integer;\nbegin a[3] := 1; end." << "error: Array index 3 out of bounds (1..2)";
    // Output written before the raise stays, and WriteLn('c') never runs.
    QTest::newRow("uncaught error ends the script") << "begin WriteLn('a'); raise Exception.Create('b'); WriteLn('c'); end." << "a\nerror: b";
    QTest::newRow("undeclared identifier") << "begin WriteLn(y); end." << "compile error: Undeclared identifier: 'y'";
    QTest::newRow("classes are not declared in scripts") << "type TFoo = class end;\nbegin end." << "compile error: Classes cannot be declared in scripts";
}

void TestScriptCorpus::basicStatements_data()
{
    columns();
    QTest::newRow("main block only") << "Dim s\ns = \"Hola\"\nPrint s & \" mundo\"" << "Hola mundo";
    // Parentheses right after Print belong to the expression, so ("a") & "b" prints "ab" and (1 +
    // 2) * 3 prints 9.
    QTest::newRow("parenthesised first argument") << "Print (\"a\") & \"b\"\nPrint (1 + 2) * 3" << "ab\n9";
    QTest::newRow("sub call with and without call") << "Sub Di(t)\n  Print \"-\" & t\nEnd Sub\nDi \"a\"\nCall Di(\"b\")\nDi (\"c\")" << "-a\n-b\n-c";
    QTest::newRow("function result by name") << "Function Doble(n)\n  Doble = n * 2\nEnd Function\nPrint Doble(21)" << "42";
    QTest::newRow("if elseif else") << "n = 0\nIf n > 0 Then\n  Print \"pos\"\nElseIf n < 0 Then\n  Print \"neg\"\nElse\n  Print \"cero\"\nEnd If" << "cero";
    QTest::newRow("single-line if") << "x = 3\nIf x > 2 Then Print \"big\" Else Print \"small\"" << "big";
    // i takes 10, 8, 6, adding up to 24, and Exit For leaves at 4.
    QTest::newRow("for step and exit for") << "t = 0\nFor i = 10 To 1 Step -2\n  If i < 5 Then Exit For\n  t = t + i\nNext\nPrint t" << "24";
    // The first loop stops at 3; the second adds 10 until i passes 30: 13, 23, 33.
    QTest::newRow("do loops") << "i = 0\nDo While i < 3\n  i = i + 1\nLoop\nDo\n  i = i + 10\nLoop Until i > 30\nPrint i" << "33";
    QTest::newRow("while wend") << "s = \"\"\nWhile Len(s) < 3\n  s = s & \"z\"\nWend\nPrint s" << "zzz";
    // 1 matches the list, 4 the range 3 To 5, 500 the Is > 100 test, and 50 falls to Case Else.
    QTest::newRow("select case") << "For Each n In Array(1, 4, 500, 50)\n  Select Case n\n    Case 1, 2\n      Print \"a\"\n    Case 3 To 5\n      Print \"b\"\n"
                                    "    Case Is > 100\n      Print \"c\"\n    Case Else\n      Print \"d\"\n  End Select\nNext"
                                 << "a\nb\nc\nd";
    // Dim m(2, 2) gives upper bounds of 2 in both dimensions, so the line reads m(2, 1) = 21 and
    // then "2" and "2".
    QTest::newRow("two-dimensional dim") << "Dim m(2, 2)\nFor i = 0 To 2\n  For j = 0 To 2\n    m(i, j) = i * 10 + j\n  Next\nNext\nPrint m(2, 1) & \" \" & UBound(m) & UBound(m, 2)"
                                         << "21 22";
    // ReDim Preserve grows the array to 4 and keeps a(2).
    QTest::newRow("redim preserve") << "Dim a()\nReDim a(2)\na(2) = \"x\"\nReDim Preserve a(4)\nPrint UBound(a) & a(2)" << "4x";
    // ByRef a changes x to 2; ByVal b leaves y at 1.
    QTest::newRow("byref and byval") << "Sub Cambia(ByRef a, ByVal b)\n  a = a + 1\n  b = b + 1\nEnd Sub\nx = 1\ny = 1\nCambia x, y\nPrint x & y" << "21";
    // v goes to 2 through Inc1 v and to 3 through Call Inc1(v). Inc1 (v), IncVal v and Inc1 v + 1
    // only see copies, and Inc1 a(1) changes the element to 1. Twice(w) doubles w to 10, while
    // Twice((w)) gets a copy and returns 20.
    QTest::newRow("arguments by reference unless ByVal or in parentheses")
        << "Sub Inc1(n)\n  n = n + 1\nEnd Sub\nSub IncVal(ByVal n)\n  n = n + 1\nEnd Sub\nFunction Twice(x)\n  x = x * 2\n  Twice = x\nEnd Function\n"
           "Dim a(1)\nv = 1\nInc1 v\nCall Inc1(v)\nInc1 (v)\nIncVal v\nInc1 v + 1\nInc1 a(1)\nw = 5\nr = Twice(w)\nr = Twice((w))\nPrint v & \" \" & a(1) & \" \" & w & \" \" & r"
        << "3 1 10 20";
    QTest::newRow("for each over split") << "s = \"\"\nFor Each p In Split(\"a,b,c\", \",\")\n  s = s & p\nNext\nPrint s" << "abc";
    // Inside the With block, the leading dot names members of sl.
    QTest::newRow("with block") << "Dim sl\nSet sl = TStringList.Create\nWith sl\n  .Add \"uno\"\n  .Add \"dos\"\n  Print .Count & .Strings(1)\nEnd With" << "2dos";
    // sl(0) reaches the default Strings property, both for writing and for reading.
    QTest::newRow("string list index with parentheses") << "Set sl = TStringList.Create\nsl.Add \"a\"\nsl(0) = \"b\"\nPrint sl(0) & sl.Strings(0)" << "bb";
    QTest::newRow("const and concatenation") << "Const Iva = 21\nPrint \"IVA \" & Iva & \"%\"" << "IVA 21%";
    // "_" continues the line, so x is 3; Rem and ' start comments.
    QTest::newRow("line continuation and comments") << "Rem comentario\nx = 1 + _\n    2 ' final\nPrint x" << "3";
}

void TestScriptCorpus::basicFunctions_data()
{
    columns();
    // s is Say "hi" with 8 characters. The pieces are SAY, "hi" from Mid(s, 5, 4), the closing
    // quote from Right, then Len 8 and InStr 6.
    QTest::newRow("text") << "s = \"Say \"\"hi\"\"\"\nPrint UCase(Left(s, 3)) & Mid(s, 5, 4) & Right(s, 1) & Len(s) & InStr(s, \"hi\")" << "SAY\"hi\"\"86";
    QTest::newRow("replace split join") << "Print Replace(\"a-b-c\", \"-\", \"+\") & \" \" & Join(Split(\"x y z\"), \"/\") & \" \" & StrReverse(\"abc\")" << "a+b+c x/y/z cba";
    // s is 20 a's and b, and t is 30 a's, b, 30 A's and B. Case-blind searches from the end find s
    // at 42 in the upper-case half, InStrRev ending at 40 finds 11, and case-blind Replace leaves
    // ten a's, "-", ten A's and "-".
    QTest::newRow("long parts found") << "s = String(20, \"a\") & \"b\"\nt = String(30, \"a\") & \"b\" & String(30, \"A\") & \"B\"\n"
                                         "Print InStr(t, s) & \" \" & InStr(1, t, UCase(s), 1) & \" \" & InStrRev(t, s, -1, 1) & \" \" & InStrRev(t, s, 40) & \" \" & "
                                         "UBound(Split(t & t, s)) & \" \" & Replace(t, s, \"-\", 1, -1, 1)"
                                      << "11 11 42 11 2 aaaaaaaaaa-AAAAAAAAAA-";
    // InStr from 3 finds the second b at 5, and InStrRev also finds it at 5.
    QTest::newRow("instr and mid forms") << "Print InStr(3, \"abcabc\", \"b\") & \" \" & InStrRev(\"abcabc\", \"b\") & \" \" & Mid(\"abcdef\", 3) & \" \" & LCase(\"ABC\")" << "5 5 cdef abc";
    // Day 0 of March is the last day of February, 29, and month 13 rolls over to January.
    QTest::newRow("dates") << "d = DateSerial(2024, 2, 29)\nPrint Year(d) & \"-\" & Month(d) & \"-\" & Day(d)\nPrint Day(DateSerial(2024, 3, 0)) & \" \" & Month(DateSerial(2024, 13, 1))"
                           << "2024-2-29\n29 1";
    QTest::newRow("date add and diff") << "d = DateSerial(2024, 1, 31)\nPrint DateAdd(\"m\", 1, d) & \" \" & DateDiff(\"d\", DateSerial(2024, 1, 1), d) & \" \" & Weekday(d)"
                                       << "29/02/2024 30 4";
    // CDbl reads "2,5" with the decimal comma. Int rounds -2.5 down to -3, while Fix truncates it
    // to -2, and Basic's Sqr is the square root, 4.
    QTest::newRow("conversions") << "Print CInt(\"12\") + 1 & \" \" & CDbl(\"2,5\") * 2 & \" \" & CStr(7) & \"!\" & \" \" & Int(-2.5) & Fix(-2.5) & \" \" & Sqr(16)"
                                 << "13 5 7! -3-2 4";
    QTest::newRow("kinds of values") << "Dim zz\nPrint IsNumeric(\"12\") & IsNumeric(\"x\") & IsDate(\"01/02/2024\") & IsEmpty(zz) & IsArray(Array(1))" << "TrueFalseTrueTrueTrue";
    // Round(2.5) ties to even, giving 2; Round(3.14159, 2) gives 3.14.
    QTest::newRow("iif and round") << "Print IIf(1 > 2, \"a\", \"b\") & Round(2.5) & Round(3.14159, 2)" << "b23.14";
    QTest::newRow("format number") << "Print FormatNumber(1234.5, 2) & \" \" & Format(0.5, \"0.00\")" << "1.234,50 0,50";
    QTest::newRow("msgbox") << "MsgBox \"hola\"" << "hola";
    // Len(Null) is Null, while Len("") and Len(Empty) are both 0.
    QTest::newRow("len of null is null") << "Print IsNull(Len(Null)) & \" \" & Len(\"\") & Len(Empty)" << "True 00";
    QTest::newRow("string suffix") << "Print Left$(\"abc\", 2) & UCase$(\"x\") & Mid$(\"abc\", 3)" << "abXc";
}

void TestScriptCorpus::basicErrors_data()
{
    columns();
    // Division by zero sets Err.Number to 11 and running continues; Err.Clear resets it to 0.
    QTest::newRow("on error resume next") << "On Error Resume Next\nx = 1 / 0\nPrint \"sigue \" & Err.Number\nErr.Clear\nPrint Err.Number" << "sigue 11\n0";
    QTest::newRow("on error goto label")
        << "Sub Prueba()\n  On Error GoTo Fallo\n  Dim y\n  y = 5 / 0\n  Print \"no\"\n  Exit Sub\nFallo:\n  Print \"error: \" & Err.Description\nEnd Sub\nPrueba\nPrint \"fin\""
        << "error: Division by zero\nfin";
    // Resume Next goes back to the statement after the one that failed, so b prints after the
    // handler's c.
    QTest::newRow("resume next in the handler")
        << "Sub Prueba()\n  On Error GoTo Fallo\n  Print \"a\"\n  x = CInt(\"z\")\n  Print \"b\"\n  Exit Sub\nFallo:\n  Print \"c\"\n  Resume Next\nEnd Sub\nPrueba"
        << "a\nc\nb";
    // GoTo 0 turns the earlier Resume Next off, so the division error ends the script before
    // Print.
    QTest::newRow("on error goto 0 lets errors through") << "On Error Resume Next\nOn Error GoTo 0\nx = 1 / 0\nPrint \"no\"" << "error: Division by zero";
    QTest::newRow("err raise") << "On Error Resume Next\nErr.Raise 1001, \"yo\", \"propio\"\nPrint Err.Number & \" \" & Err.Description" << "1001 propio";
    // Err.Raise takes the number, the source and the description, in that order.
    QTest::newRow("err raise keeps its source")
        << "On Error Resume Next\nErr.Raise 1001, \"Facturas\", \"propio\"\nPrint Err.Number & \" \" & Err.Source & \" \" & Err.Description" << "1001 Facturas propio";
    // Falla has no handler of its own, so its error is caught by the main block's Resume Next and
    // the Print after the call runs.
    QTest::newRow("error in a called sub goes to the caller's handler")
        << "Sub Falla()\n  x = 1 / 0\nEnd Sub\nOn Error Resume Next\nFalla\nPrint \"tras \" & Err.Number" << "tras 11";
    // Throw with text is expected to reach Catch as an object whose Message is that text.
    QTest::newRow("try catch") << "Try\n  Throw \"mal\"\nCatch e\n  Print \"cogido \" & e.Message\nEnd Try" << "cogido mal";
}

void TestScriptCorpus::dialectChoice_data()
{
    columns();
    QTest::newRow("basic main block") << "Dim total\ntotal = 2 + 3\nPrint total" << "[Basic]\n5";
    QTest::newRow("basic with subs") << "Sub Hola()\n  Print \"hola\"\nEnd Sub\nHola" << "[Basic]\nhola";
    QTest::newRow("basic assignment only") << "x = 5\nMsgBox x" << "[Basic]\n5";
    QTest::newRow("pascal program") << "var i: Integer;\nbegin\n  for i := 1 to 2 do WriteLn(i);\nend." << "[Pascal]\n1\n2";
    QTest::newRow("pascal statements only") << "ShowMessage('hola');" << "[Pascal]\nhola";
    // The text is valid in both dialects, and the expectation is that Pascal wins.
    QTest::newRow("text both dialects read alike") << "ShowMessage(1 + 1)" << "[Pascal]\n2";
    // A Pascal variable named Next, a Basic keyword, must not turn the choice to Basic.
    QTest::newRow("pascal variable named like a basic word") << "var Next: Integer;\nbegin\nNext := 2;\nNext := Next + 1;\nWriteLn(Next);\nend." << "[Pascal]\n3";
    QTest::newRow("pascal comment holding basic words")
        << "{\nNext steps\nDim lights\n}\nbegin WriteLn('ok'); end." << "[Pascal]\nok";
    // run writes the tag only after a successful compile, so dialectChoice drops the expected
    // first line for this row.
    QTest::newRow("error of the likely dialect") << "Dim x\nx = (1 +\nPrint x" << "[Basic]\ncompile error: Expression expected but end of line found";
}

void TestScriptCorpus::dialectChoice()
{
    QFETCH(QString, source);
    QFETCH(QString, expected);
    // Pascal is only the starting dialect; anyDialect makes run call compileAnyDialect and write
    // the chosen tag.
    const QString output = run(ScriptDialect::Pascal, source, true);
    // section(sep, 1) keeps everything from the second line on, dropping the "[Basic]" line that a
    // failed compile never writes.
    if (expected.contains(QLatin1String("compile error")))
        QCOMPARE(output, expected.section(QLatin1Char('\n'), 1));
    else
        QCOMPARE(output, expected);
}

QTEST_GUILESS_MAIN(TestScriptCorpus)
#include "tst_scriptcorpus.moc"

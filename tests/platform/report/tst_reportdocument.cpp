/*
 * Tests the THtReportDocument template language against a database connection rebuilt before each
 * test row. init() creates a DIARIO table with three rows and a one-row TClientDataSet that
 * templates see as P, and cleanup() deletes them again. document() adds the adapter, the qMoney
 * display format and P to a new document; render() parses and renders text, and failure() returns
 * the THtReportError thrown by either stage, or nothing. Spanish number and date formats apply
 * throughout. The data-driven slots compare rendered HTML, error stages and lines, runaway limits,
 * read-only SQL, and chart SVG read back with QXmlStreamReader.
 */
#include "TClientDataSet.h"
#include "TFDConnection.h"
#include "THtFireDacAdapter.h"
#include "THtReportDocument.h"
#include "THtReportError.h"

#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <optional>

// The template language: output, escaping, loops, conditions, formats, SQL, charts and errors.
class ReportDocumentTest : public QObject {
    Q_OBJECT

private:
    // These three are created in init() and deleted in cleanup() around every test row, so no row
    // sees another row's data.
    TFDConnection *m_connection = nullptr;
    THtFireDacAdapter *m_adapter = nullptr;
    TClientDataSet *m_params = nullptr;

    std::unique_ptr<THtReportDocument> document()
    {
        auto doc = std::make_unique<THtReportDocument>();
        doc->setAdapter(m_adapter);
        // The three sections cover positive, negative and zero values. The zero section is an
        // empty string, so Fmt(0, 'qMoney') prints nothing, as the money row's trailing "|" shows.
        doc->SetDisplayFormat(QStringLiteral("qMoney"), QStringLiteral("#,##0.00 €;-#,##0.00 €;\"\""));
        // Templates use this dataset as P, in Fetch(P), in P.Concepto and as a source of named Sql
        // parameters.
        doc->RegisterScriptObject(QStringLiteral("P"), m_params);
        return doc;
    }

    QString render(const QString &text)
    {
        auto doc = document();
        doc->Parse(text);
        return doc->Render();
    }

    // The error a template ends with, parsing or rendering.
    std::optional<THtReportError> failure(const QString &text, qint64 limit = 0)
    {
        auto doc = document();
        // A limit of 0 leaves the document's own instruction limit in place.
        if (limit)
            doc->setInstructionLimit(limit);
        try {
            doc->Parse(text);
            doc->Render();
        } catch (const THtReportError &error) {
            // Errors from Parse and from Render are both caught here, so callers can check stage()
            // to see which one failed.
            return error;
        }
        return std::nullopt;
    }

    // This checks that the seeded three rows survive templates that fail or try to write.
    qlonglong journalRows() { return m_connection->ExecSQLScalar(QStringLiteral("SELECT COUNT(*) FROM DIARIO")).toLongLong(); }

private slots:
    // The Spanish locale gives a comma as the decimal mark, a dot between thousands and dd/mm/yyyy
    // dates, for example 1.500,50 and 15/01/2024.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain)); }

    void init()
    {
        m_connection = new TFDConnection(this);
        // The amounts 1500.5, -60.25 and -40 add up to 1400.25, the total that the sum row and
        // templateSqlOnlyReads() expect. k2's concept holds markup for the escaping rows, and k3's
        // holds an apostrophe, written twice in SQL.
        m_connection->ExecSQL(QStringLiteral(
            "CREATE TABLE DIARIO(RowKey NVARCHAR(255), Fecha DATETIME, CONCEPTOSConcepto NVARCHAR(255), Importe FLOAT,"
            " PRIMARY KEY(RowKey));"
            "INSERT INTO DIARIO VALUES ('k1', '2024-01-15', 'Nómina', 1500.5), ('k2', '2024-02-01', '<b>Luz</b> & gas', -60.25),"
            " ('k3', '2024-03-10', 'O''Brien', -40)"));
        m_adapter = new THtFireDacAdapter(m_connection, this);
        m_params = new TClientDataSet(this);
        m_params->AddFieldDef(QStringLiteral("Desde"), TFieldType::ftDate);
        m_params->AddFieldDef(QStringLiteral("Concepto"), TFieldType::ftString, 255);
        m_params->CreateDataSet();
        // The single parameter row holds Desde = 2024-02-01 and Concepto = O'Brien. In the
        // named-parameter row, Fecha >= :Desde matches k2 and k3, and k3 also matches :concepto,
        // so the count is 2. The lowercase :concepto still finds the field Concepto.
        m_params->Append();
        m_params->FieldByName(QStringLiteral("Desde"))->setAsDateTime(QDateTime(QDate(2024, 2, 1), QTime(0, 0)));
        m_params->FieldByName(QStringLiteral("Concepto"))->setAsString(QStringLiteral("O'Brien"));
        m_params->Post();
    }

    void cleanup()
    {
        delete m_connection;
        delete m_adapter;
        delete m_params;
    }

    void renders_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("html");
        QTest::newRow("plain HTML") << "<p>Hola</p>\n" << "<p>Hola</p>\n";
        // <%= escapes all five of < > & " and the quote. A doubled '' inside a template string is
        // one quote, which comes out as &#39;.
        QTest::newRow("values are escaped") << "<%= '<b> & \"x\" ''y''' %>" << "&lt;b&gt; &amp; &quot;x&quot; &#39;y&#39;";
        // <%== writes the value raw, but Html() escapes its own argument first, so only the <i>
        // comes out escaped.
        QTest::newRow("raw values are not") << "<%== '<b>' + Html('<i>') %>" << "<b>&lt;i&gt;";
        QTest::newRow("database texts are escaped")
            << "<% Q := Sql('SELECT CONCEPTOSConcepto FROM DIARIO WHERE RowKey = ''k2'''); %><%= Q.CONCEPTOSConcepto %>"
            << "&lt;b&gt;Luz&lt;/b&gt; &amp; gas";
        QTest::newRow("loop with Fetch")
            << "<ul>\n<% Q := Sql('SELECT RowKey, Fecha FROM DIARIO ORDER BY RowKey'); while Fetch(Q) do begin %>\n"
               "<li><%= Q.RowKey %> <%= Q.Fecha %></li>\n<% end %>\n</ul>"
            << "<ul>\n<li>k1 15/01/2024</li>\n<li>k2 01/02/2024</li>\n<li>k3 10/03/2024</li>\n</ul>";
        // After Fetch returns false the cursor starts again, so the second loop lists the rows
        // again.
        QTest::newRow("Fetch starts again after the end")
            << "<% Q := Sql('SELECT RowKey FROM DIARIO ORDER BY RowKey'); while Fetch(Q) do %><%= Q.RowKey %>"
               "<% while Fetch(Q) do %><%= Q.RowKey %>"
            << "k1k2k3k1k2k3";
        // After Sql the cursor is on row 1. FieldName counts from 0, so FieldName(1) is Importe,
        // and Value('k') finds the alias K regardless of case.
        QTest::newRow("cursor members") << "<% Q := Sql('SELECT RowKey AS K, Importe FROM DIARIO ORDER BY RowKey'); %>"
                                           "<%= Q.RecordCount %> <%= Q.FieldName(1) %> <%= Q.Value('k') %> <%= Q.RecNo %>"
                                        << "3 Importe k1 1";
        QTest::newRow("loop with First, Eof and Next")
            << "<% Q := Sql('SELECT RowKey FROM DIARIO ORDER BY RowKey DESC'); Q.First; while not Q.Eof do begin %>"
               "[<%= Q.RowKey %>]<% Q.Next; end %>"
            << "[k3][k2][k1]";
        QTest::newRow("loop over a registered dataset") << "<% while Fetch(P) do %><%= P.Concepto %>" << "O&#39;Brien";
        // Lines holding only a tag and indentation disappear with their line end, while text lines
        // keep their indentation.
        QTest::newRow("for loop and trimmed tag lines") << "<ol>\n  <% for i := 1 to 3 do begin %>\n  <li><%= i * i %></li>\n  <% end; %>\n</ol>\n"
                                                       << "<ol>\n  <li>1</li>\n  <li>4</li>\n  <li>9</li>\n</ol>\n";
        QTest::newRow("if then else without begin") << "<% if 2 > 1 then %>sí<% else %>no" << "sí";
        QTest::newRow("if with begin and end") << "<% n := 0; if n > 1 then begin %>mucho<% end else begin %>poco<% end %>." << "poco.";
        QTest::newRow("case") << "<% case 2 of 1: %>uno<% 2: %>dos<% end %>" << "dos";
        // Format names match regardless of case, so 'QMONEY' finds qMoney; -2 takes the negative
        // section and 0 the empty one.
        QTest::newRow("money format by name") << "<%= Fmt(1234.5, 'qMoney') %>|<%= Fmt(-2, 'QMONEY') %>|<%= Fmt(0, 'qMoney') %>"
                                              << "1.234,50 €|-2,00 €|";
        QTest::newRow("patterns for numbers and dates") << "<%= Fmt(3.14159, '0.00') %> <%= Fmt(EncodeDate(2024, 3, 1), 'dd/mm/yyyy') %>"
                                                       << "3,14 01/03/2024";
        // A NULL prints as nothing, and plain numbers still follow the Spanish locale: 2.5 prints
        // as 2,5.
        QTest::newRow("plain numbers and nulls") << "<% Q := Sql('SELECT 2.5 AS A, NULL AS B, 7 AS C'); %>[<%= Q.A %>|<%= Q.B %>|<%= Q.C %>]"
                                                 << "[2,5||7]";
        QTest::newRow("sum in SQL") << "<% T := Sql('SELECT SUM(Importe) AS Total FROM DIARIO'); %><%= Fmt(T.Total, 'qMoney') %>"
                                    << "1.400,25 €";
        QTest::newRow("named parameters from a dataset")
            << "<% Q := Sql('SELECT COUNT(*) AS N FROM DIARIO WHERE Fecha >= :Desde OR CONCEPTOSConcepto = :concepto', P); %><%= Q.N %>"
            << "2";
        QTest::newRow("positional parameters with a quote")
            << "<% Q := Sql('SELECT COUNT(*) AS N FROM DIARIO WHERE CONCEPTOSConcepto = ? AND Importe < ?', ['O''Brien', 0]); %><%= Q.N %>"
            << "1";
        // A <%! declaration may come after the text that uses it. The tag's own line is dropped,
        // which leaves only "42\n".
        QTest::newRow("declarations anywhere") << "<%= Twice(21) %>\n<%! function Twice(x: Integer): Integer; begin Result := x * 2; end; %>\n"
                                               << "42\n";
        // <%-- --%> drops everything inside it, even whole tags, and <%% writes a literal <%.
        QTest::newRow("comments and escaped tag") << "a<%-- <%= nada %> --%>b <%% c" << "ab <% c";
        QTest::newRow("line comment inside an expression") << "<%= 1 + 1 // two %>!" << "2!";
        // A %> inside a quoted string does not close the tag, and the > in the value is escaped.
        QTest::newRow("quotes hiding the closing mark") << "<%= 'a%>b' %>" << "a%&gt;b";
        QTest::newRow("empty journal") << "<% Q := Sql('SELECT * FROM DIARIO WHERE 1 = 0'); if Q.IsEmpty then %>No hay apuntes" << "No hay apuntes";
    }
    void renders()
    {
        QFETCH(QString, text);
        QFETCH(QString, html);
        QCOMPARE(render(text), html);
    }

    // Each Render must start from fresh values: n is 1 and the chart has one point both times, so
    // nothing builds up between runs.
    void rendersAgainFromAFreshState()
    {
        auto doc = document();
        doc->Parse(QStringLiteral("<% n := n + 1; C := Chart('bar'); C.Add('a', n) %><%= n %>:<%= C.Count %>"));
        QCOMPARE(doc->Render(), QStringLiteral("1:1"));
        QCOMPARE(doc->Render(), QStringLiteral("1:1"));
    }

    void errors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("stage");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("message");
        // For each row, message is checked with contains, so an empty value accepts any text, and
        // an empty sourceLine skips its check. Lines count from 1, and sourceLine is the failing
        // line without its leading spaces.
        QTest::addColumn<QString>("sourceLine");
        // An unclosed tag is reported on the line where it opens.
        QTest::newRow("tag not closed") << "<p>\n<% x := 1\n</p>" << int(THtReportError::Parse) << 2 << "no está cerrada"
                                        << "<% x := 1";
        QTest::newRow("undeclared name") << "<p>\n\n  <%= Falta %></p>" << int(THtReportError::Parse) << 3 << "Falta"
                                         << "<%= Falta %></p>";
        QTest::newRow("syntax error in a block")
            << "a\n<%\n  x := 1;\n  y := (2 +;\n%>" << int(THtReportError::Parse) << 4 << "" << "y := (2 +;";
        QTest::newRow("error in a declaration") << "<p></p>\n<%! function F: Integer; begin Result := ; end; %>"
                                                << int(THtReportError::Parse) << 2 << "" << "<%! function F: Integer; begin Result := ; end; %>";
        QTest::newRow("division by zero") << "a\nb\nc\n<%= 1 div 0 %>" << int(THtReportError::Render) << 4 << "" << "<%= 1 div 0 %>";
        QTest::newRow("SQL error") << "<p>\n<% Q := Sql('SELECT * FROM NoExiste') %>" << int(THtReportError::Render) << 2
                                   << "NoExiste" << "<% Q := Sql('SELECT * FROM NoExiste') %>";
        QTest::newRow("unknown field") << "<% Q := Sql('SELECT 1 AS A') %>\n<%= Q.B %>" << int(THtReportError::Render) << 2 << "B"
                                       << "<%= Q.B %>";
        QTest::newRow("missing parameter value") << "<% Sql('SELECT ?') %>" << int(THtReportError::Render) << 1 << "parámetros" << "";
        QTest::newRow("unknown chart") << "\n<% Chart('donut') %>" << int(THtReportError::Render) << 2 << "donut" << "";
        // __Text is the routine that writes the template's literal texts, and an index past the
        // last text fails while rendering.
        QTest::newRow("text routine past the template's texts") << "<p>\n<% __Text(99999) %>" << int(THtReportError::Render) << 2
                                                                << "no existe" << "";
    }
    void errors()
    {
        QFETCH(QString, text);
        QFETCH(int, stage);
        QFETCH(int, line);
        QFETCH(QString, message);
        QFETCH(QString, sourceLine);
        const std::optional<THtReportError> error = failure(text);
        QVERIFY(error);
        QCOMPARE(int(error->stage()), stage);
        QCOMPARE(error->line(), line);
        QVERIFY2(error->message().contains(message), qPrintable(error->message()));
        if (!sourceLine.isEmpty())
            QCOMPARE(error->sourceLine(), sourceLine);
    }

    void runawayTemplateStops()
    {
        // An endless loop under a limit of 10000 instructions must stop with the error placed on
        // the line of the loop.
        const std::optional<THtReportError> error = failure(QStringLiteral("<p>\n<% while True do x := 1 %>"), 10000);
        QVERIFY(error);
        QCOMPARE(error->line(), 2);
    }

    // Without a step limit the time limit ends an endless loop, or an endless statement within its step; a
    // page that grows without end stops at its size limit.
    void runawayTemplateEndsWithAMessage_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("timeLimit");
        QTest::addColumn<QString>("message");
        QTest::newRow("endless loop") << "<% while True do x := 1 %>" << 300 << "se ha detenido";
        QTest::newRow("endless statement")
            << "<% Q := Sql('WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT COUNT(*) AS N FROM c') %>"
            << 300 << "se ha detenido";
        // Twenty-three doublings give a text of 8,388,608 characters, which is then echoed without
        // end.
        QTest::newRow("page without end") << "<% s := 'x'; for i := 1 to 23 do s := s + s; while True do EchoRaw(s) %>" << 0
                                          << "demasiado grande";
        // The database's own refusals, in Spanish with what they name.
        QTest::newRow("refused function") << "<% Q := Sql('SELECT load_extension(''x'') AS X') %>" << 0
                                          << "No está permitido usar la función load_extension";
        QTest::newRow("function that reads files") << "<% Q := Sql('SELECT readfile(''x'') AS X') %>" << 0 << "No existe la función readfile";
        QTest::newRow("missing table") << "<% Q := Sql('SELECT * FROM NOEXISTE') %>" << 0 << "No existe la tabla NOEXISTE";
        // One statement may not take memory or time without end, nor hand over a text longer than a script's.
        QTest::newRow("blob beyond the length limit") << "<%= Length(Sql('SELECT hex(zeroblob(450000000)) AS X').X) %>" << 0
                                                      << "El texto o el dato es demasiado grande";
        QTest::newRow("repeat beyond the length limit") << "<% Q := Sql('SELECT printf(''%.*c'', 990000000, ''x'') AS X') %>" << 2000
                                                        << "El texto o el dato es demasiado grande";
        // The 10,000,000 bytes give a 20,000,000-character text. This is short enough for the
        // database to return, so the template's own text limit stops it.
        QTest::newRow("text beyond a script's through Sql") << "<%= Length(Sql('SELECT hex(zeroblob(10000000)) AS X').X) %>" << 0
                                                           << "Text too long";
        // What a template's values hold in all has a budget.
        const QString overBudget = QStringLiteral("se ha detenido antes de terminar: ocupa más de 512 MB de memoria");
        // 200 texts of 16,000,000 characters each make 3.2 billion characters in all, far past the
        // 512 MB budget.
        QTest::newRow("long texts kept in an array")
            << "<%! var a: array of string; %><% SetLength(a, 200); for i := 0 to 199 do a[i] := StringOfChar('x', 16000000) + IntToStr(i) %>"
            << 0 << overBudget;
        // Here 100 texts of 14,000,000 hex characters each come from Sql, so values read from the
        // database also count against the budget.
        QTest::newRow("long texts read through Sql")
            << "<%! var a: array of string; %><% SetLength(a, 100); for i := 0 to 99 do a[i] := Sql('SELECT hex(zeroblob(7000000)) || ' + IntToStr(i) + ' AS X').X %>"
            << 0 << overBudget;
        QTest::newRow("arrays of arrays in one statement") << "<%! var a: array of array of Integer; %><% SetLength(a, 8000000) %>" << 0
                                                           << overBudget;
    }
    void runawayTemplateEndsWithAMessage()
    {
        QFETCH(QString, text);
        QFETCH(int, timeLimit);
        QFETCH(QString, message);
        auto doc = document();
        // The step limit is switched off so that only the row's time limit, or a size, length or
        // memory limit, can end the template.
        doc->setInstructionLimit(0);
        doc->setTimeLimit(timeLimit);
        doc->Parse(text);
        try {
            doc->Render();
            QFAIL("the template ran to its end");
        } catch (const THtReportError &error) {
            QVERIFY2(error.message().contains(message), qPrintable(error.message()));
        }
        // The connection serves the program as before.
        QCOMPARE(journalRows(), 3);
    }

    // Whatever form an ATTACH takes, the file it names is not created.
    void templateSqlCreatesNoFile_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("attach") << "ATTACH DATABASE ''{file}'' AS otra";
        QTest::newRow("attach after an empty statement") << ";ATTACH DATABASE ''{file}'' AS otra";
        QTest::newRow("attach as a second statement") << "SELECT 1; ATTACH DATABASE ''{file}'' AS otra";
        QTest::newRow("vacuum into") << "VACUUM INTO ''{file}''";
    }
    void templateSqlCreatesNoFile()
    {
        QFETCH(QString, sql);
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("nuevo.db"));
        const std::optional<THtReportError> error
            = failure(QStringLiteral("<% Q := Sql('%1') %>").arg(QString(sql).replace(QLatin1String("{file}"), file)));
        QVERIFY(error);
        // The file would sit in a fresh temporary folder, so its absence shows the statement never
        // ran, not just that it failed afterwards.
        QVERIFY(!QFileInfo::exists(file));
    }

    void templateSqlOnlyReads_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("delete") << "DELETE FROM DIARIO";
        QTest::newRow("update") << "UPDATE DIARIO SET Importe = 0";
        QTest::newRow("insert") << "INSERT INTO DIARIO(RowKey) VALUES (''k9'')";
        QTest::newRow("drop") << "DROP TABLE DIARIO";
        QTest::newRow("create") << "CREATE TABLE X(a)";
        QTest::newRow("second statement") << "SELECT 1; DELETE FROM DIARIO";
        QTest::newRow("attach") << "ATTACH DATABASE '':memory:'' AS other";
        QTest::newRow("pragma") << "PRAGMA writable_schema = 1";
        QTest::newRow("transaction") << "BEGIN";
        QTest::newRow("delete behind a CTE") << "WITH d AS (SELECT 1) DELETE FROM DIARIO";
        QTest::newRow("delete behind a comment") << "/* informe */ DELETE FROM DIARIO";
    }
    void templateSqlOnlyReads()
    {
        QFETCH(QString, sql);
        // Every row must be refused, including a write hidden behind a CTE, a comment or a
        // harmless first statement.
        const std::optional<THtReportError> error = failure(QStringLiteral("<% Q := Sql('%1') %>").arg(sql));
        QVERIFY(error);
        QCOMPARE(journalRows(), 3);
        // A sum still at 1400.25 shows that no row was changed, not just that the count stayed the
        // same.
        QCOMPARE(m_connection->ExecSQLScalar(QStringLiteral("SELECT SUM(Importe) FROM DIARIO")).toDouble(), 1400.25);
        // The check leaves the connection as it was: the program itself still writes.
        m_connection->ExecSQL(QStringLiteral("DELETE FROM DIARIO WHERE RowKey = 'k3'"));
        QCOMPARE(journalRows(), 2);
    }

    void barChartHeightsFollowTheValues()
    {
        // The bars for 1500.5, -60.25 and -40 use qMoney for their tooltips.
        const QString svg = render(QStringLiteral(
            "<% C := Chart('bar', 'Saldo'); C.Format := 'qMoney'; Q := Sql('SELECT RowKey, Importe FROM DIARIO ORDER BY RowKey');"
            " while Fetch(Q) do C.Add(Q.RowKey, Q.Importe) %><%== C.Svg(600, 300) %>"));
        QXmlStreamReader xml(svg);
        QList<double> heights;
        QList<double> tops;
        // This stays at -1 if no zero line is found, so the position checks would fail.
        double zero = -1;
        QStringList tips;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            const QXmlStreamAttributes attributes = xml.attributes();
            if (attributes.value(QLatin1String("class")) == QLatin1String("bar")) {
                heights << attributes.value(QLatin1String("height")).toDouble();
                tops << attributes.value(QLatin1String("y")).toDouble();
                // This reads the bar's text, including any child elements, which is the tooltip
                // checked below.
                tips << xml.readElementText(QXmlStreamReader::IncludeChildElements);
            } else if (attributes.value(QLatin1String("class")) == QLatin1String("zero")) {
                zero = attributes.value(QLatin1String("y1")).toDouble();
            }
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QCOMPARE(heights.size(), 3);
        QVERIFY(heights.at(0) > 0);
        // Heights are written to a tenth of a pixel.
        QVERIFY(qAbs(heights.at(1) - heights.at(0) * 60.25 / 1500.5) <= 0.1);
        QVERIFY(qAbs(heights.at(2) - heights.at(0) * 40.0 / 1500.5) <= 0.1);
        // The income rises from the zero line, the expenses hang from it.
        QCOMPARE(qRound(tops.at(0) + heights.at(0)), qRound(zero));
        QCOMPARE(qRound(tops.at(1)), qRound(zero));
        QCOMPARE(tips.at(0), QStringLiteral("k1: 1.500,50 €"));
    }

    // Whatever the values, the value axis has a few ticks at finite places: the largest doubles, of both signs,
    // and the smallest ones.
    void chartAxisStaysBounded_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("values");
        QTest::newRow("largest double") << "bar" << "1.6e308";
        QTest::newRow("largest negative double") << "line" << "-1.6e308";
        QTest::newRow("largest of both signs") << "bar" << "1.7e308, -1.7e308";
        QTest::newRow("smallest double") << "line" << "-5e-324";
        QTest::newRow("tiny and zero") << "bar" << "1e-310, 0";
        QTest::newRow("zeros") << "line" << "0, 0";
        QTest::newRow("through SQL") << "line" << "Sql('SELECT -1.6e308 AS V').V";
    }
    void chartAxisStaysBounded()
    {
        QFETCH(QString, kind);
        QFETCH(QString, values);
        QString adds;
        // Values are split on ", " and each becomes a C.Add call, so one row can add several
        // points.
        for (const QString &value : values.split(QStringLiteral(", ")))
            adds += QStringLiteral("C.Add('x', %1); ").arg(value);
        const QString svg = render(QStringLiteral("<% C := Chart('%1'); %2%><%== C.Svg(300, 200) %>").arg(kind, adds));
        QXmlStreamReader xml(svg);
        int ticks = 0;
        bool inAxis = false;
        while (!xml.atEnd()) {
            const QXmlStreamReader::TokenType token = xml.readNext();
            // The first <g> end after the axis group opens ends the count, and every element that
            // starts in between counts as a tick.
            if (token == QXmlStreamReader::StartElement && xml.attributes().value(QLatin1String("class")) == QLatin1String("axis"))
                inAxis = true;
            else if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("g"))
                inAxis = false;
            else if (token == QXmlStreamReader::StartElement && inAxis)
                ++ticks;
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QVERIFY2(ticks >= 2 && ticks <= 11, qPrintable(QString::number(ticks)));
        // No "inf" or "nan" in any letter case may appear anywhere in the SVG.
        QVERIFY2(!svg.contains(QLatin1String("inf"), Qt::CaseInsensitive) && !svg.contains(QLatin1String("nan"), Qt::CaseInsensitive),
                 qPrintable(svg));
    }

    // A chart's points count against the run's memory as the template adds them.
    void chartPointsCountAgainstTheMemory()
    {
        const std::optional<THtReportError> error =
            failure(QStringLiteral("<% S := StringOfChar('x', 1000); C := Chart('bar'); while True do C.Add(S, 1) %>"), 2000000);
        QVERIFY(error);
        QVERIFY2(error->message().contains(QLatin1String("512 MB")), qPrintable(error->message()));
    }

    void chartKinds_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("element");
        QTest::addColumn<int>("count");
        QTest::newRow("line") << "line" << "point" << 3;
        QTest::newRow("pie") << "pie" << "slice" << 3;
    }
    void chartKinds()
    {
        QFETCH(QString, kind);
        QFETCH(QString, element);
        QFETCH(int, count);
        // The data holds four points, one of them zero, a title with an ampersand and a label with
        // angle brackets.
        const QString svg = render(QStringLiteral("<% C := Chart('%1', 'A & B'); C.Add('<x>', 1); C.Add('y', -3); C.Add('z', 0.5);"
                                                  " C.Add('cero', 0) %><%== C.Svg(400, 200) %>")
                                       .arg(kind));
        QXmlStreamReader xml(svg);
        int found = 0;
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.attributes().value(QLatin1String("class")) == element)
                ++found;
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        // A pie leaves out zero values.
        QCOMPARE(found, element == QLatin1String("slice") ? count : count + 1);
        QVERIFY(svg.contains(QLatin1String("A &amp; B")));
        // The title and labels must be escaped in the SVG.
        QVERIFY(svg.contains(QLatin1String("&lt;x&gt;")));
    }
};

// The tests need no GUI, so a core application is enough; the moc include compiles the Q_OBJECT
// class that is declared in this .cpp file.
QTEST_GUILESS_MAIN(ReportDocumentTest)
#include "tst_reportdocument.moc"

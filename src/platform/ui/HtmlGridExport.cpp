/*
 * Writes the grid as one HTML table: begin opens the page, the styles and the header row, each row
 * appends a table row and may flush, and end closes the elements and flushes the rest.
 */
#include "HtmlGridExport.h"

namespace {
// Besides HTML escaping, turns each line feed into a line break tag and drops carriage returns, so
// "a\r\nb" becomes "a<br>b".
QByteArray escaped(const QString &text)
{
    QString html = text.toHtmlEscaped();
    html.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    html.remove(QLatin1Char('\r'));
    return html.toUtf8();
}
}

void HtmlGridExport::begin(const QStringList &titles, const QStringList &, int)
{
    out() += "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>";
    out() += escaped(titles.join(QStringLiteral(", ")));
    out() += "</title>\n<style>table{border-collapse:collapse}th,td{border:1px solid #bbb;padding:2px 6px}"
             "th{background:#eee}td.n{text-align:right}</style>\n</head>\n<body>\n<table>\n<thead>\n<tr>";
    for (const QString &title : titles)
        out() += "<th>" + escaped(title) + "</th>";
    out() += "</tr>\n</thead>\n<tbody>\n";
}

void HtmlGridExport::row(const QVector<Cell> &cells)
{
    out() += "<tr>";
    for (const Cell &cell : cells) {
        out() += cell.number ? "<td class=\"n\">" : "<td>";
        // Exactly the characters escaped() would change; a text with none of them is appended as
        // it is, without building an escaped copy.
        const auto special = [](char16_t u) { return u == '<' || u == '>' || u == '&' || u == '"' || u == '\n' || u == '\r'; };
        if (!appendPlain(cell.text, special))
            out() += escaped(cell.text);
        out() += "</td>";
    }
    out() += "</tr>\n";
    flush();
}

void HtmlGridExport::end()
{
    out() += "</tbody>\n</table>\n</body>\n</html>\n";
    flush(true);
}

/*
 * Writes the grid as XML into the base writer's out buffer. begin emits the column list and
 * prepares one Cell opening tag per column, row writes a Row of Cells and flushes, and end closes
 * the document with a final flush. The calls must come in that order, since row relies on the
 * openings begin built.
 */
#include "XmlGridExport.h"

namespace {
// Text for element content or a quoted attribute value.
QByteArray escaped(const QString &text)
{
    QString xml;
    xml.reserve(text.size());
    // Control characters other than tab, newline and carriage return are dropped, as are U+FFFE
    // and U+FFFF. A carriage return is written as a character reference so that XML parsers do not
    // turn it into a newline.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '&')
            xml += QLatin1String("&amp;");
        else if (u == '<')
            xml += QLatin1String("&lt;");
        else if (u == '>')
            xml += QLatin1String("&gt;");
        else if (u == '"')
            xml += QLatin1String("&quot;");
        else if (u == '\r')
            xml += QLatin1String("&#13;");
        else if (u < 0x20 && u != '\t' && u != '\n')
            continue;
        else if (u == 0xFFFE || u == 0xFFFF)
            continue;
        else
            xml += c;
    }
    return xml.toUtf8();
}
}

void XmlGridExport::begin(const QStringList &titles, const QStringList &fieldNames, int)
{
    out() += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Grid>\n<Columns>\n";
    for (qsizetype i = 0; i < titles.size(); ++i) {
        // fieldNames.value gives an empty name when there are fewer field names than titles.
        const QByteArray field = escaped(fieldNames.value(i));
        out() += "<Column Field=\"" + field + "\" Title=\"" + escaped(titles.at(i)) + "\"/>\n";
        m_cellOpenings << "<Cell Field=\"" + field + "\">";
    }
    out() += "</Columns>\n<Rows>\n";
}

void XmlGridExport::row(const QVector<Cell> &cells)
{
    out() += "<Row>";
    // What escaped changes or leaves out.
    const auto special = [](char16_t u) {
        return u == '&' || u == '<' || u == '>' || u == '"' || (u < 0x20 && u != '\t' && u != '\n') || u == 0xFFFE || u == 0xFFFF;
    };
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const Cell &cell = cells.at(i);
        out() += m_cellOpenings.value(i);
        // Booleans are written as True or False, never as their text.
        if (cell.boolean)
            out() += *cell.boolean ? "True" : "False";
        else if (!appendPlain(cell.text, special))
            out() += escaped(cell.text);
        out() += "</Cell>";
    }
    out() += "</Row>\n";
    flush();
}

void XmlGridExport::end()
{
    out() += "</Rows>\n</Grid>\n";
    flush(true);
}

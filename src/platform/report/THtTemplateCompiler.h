#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// A template turned into a Pascal program. The program writes the HTML between tags with
// __Text(index of the literal), expressions with Echo (escaped) and EchoRaw, and holds the tags' code
// as it stands; declarations come first, then the statements inside begin ... end.
struct THtCompiledTemplate {
    QString program;
    QStringList literals;
    QVector<int> lines;          // template line of each program line (index 0 is program line 1)
    QStringList templateLines;   // the template's own lines, for error messages

    // The template line behind a program line; 0 when there is none.
    int templateLine(int programLine) const;
    QString templateText(int line) const;
};

// Splits a template into HTML and tags:
//   <% statements %>   <%= escaped expression %>   <%== raw expression %>
//   <%! declarations (var, const, function, procedure) %>   <%-- comment --%>   <%% writes "<%"
// A line holding nothing but a statement, declaration or comment tag leaves no blank line in the output.
// Statements may end without ";" and HTML may stand between "then"/"do"/"else" and the next statement,
// as in "<% if Total > 0 then %>...<% else %>...": separators are added where Pascal needs them.
class THtTemplateCompiler {
public:
    // Throws THtReportError (Parse) for a tag that is not closed.
    static THtCompiledTemplate compile(const QString &text);
};

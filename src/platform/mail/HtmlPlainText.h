#pragma once

#include <QString>

// The readable text of an HTML body, for the plain alternative of a mail: paragraphs and headings are set
// apart by a blank line, line breaks, rows, list items and other blocks start a new line (list items with
// "- "), table cells are separated by a tab, a link is followed by its address in angle brackets unless
// its text is that address, an image gives its alternative text, and entities are decoded. Runs of white
// space become one blank except inside "pre"; what "head", "script", "style" and comments hold is left out.
class HtmlPlainText {
public:
    // Lines end with "\n".
    static QString from(const QString &html);
};

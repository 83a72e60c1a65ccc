#pragma once

#include <QString>
#include <QStringList>

// The "Propiedades" text of a field definition: Name=Value entries separated by commas (an entry in
// double quotes may hold commas) or line breaks. Names are compared without regard to case and the first
// entry of a name counts; blanks around "=" belong to the name or the value.
class FieldProperties {
public:
    enum class LineBreaks {
        CrLf,  // only CR LF separates entries
        CrLfOrLf  // CR LF when the text has one, else LF
    };

    FieldProperties(const QString &text, LineBreaks lineBreaks);

    QString value(const QString &name) const;  // empty when absent
    // 0 when absent or not an integer.
    int integer(const QString &name) const;
    // Throws std::invalid_argument naming the value when it is present and not an integer; 0 when absent.
    int strictInteger(const QString &name) const;

    // Entries of a comma-separated text: split at commas only, blanks kept, "..." quoting with "" inside.
    static QStringList splitCommaText(const QString &text);

private:
    QStringList m_entries;
};

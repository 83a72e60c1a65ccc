#pragma once

#include "RunBudget.h"

#include <QObject>
#include <QStringList>

// A list of strings as scripts know it: lines, Text joined by line breaks, name=value pairs, CommaText
// and DelimitedText, sorting (in the user's language) and duplicates. "List[i]" and "List.Strings[i]" are
// the lines. Every change emits changed().
// What the lines take counts against the budget of the script run that changes the list, before the list
// grows; long work (sorting, searching, joining many lines) reports to it too (RunBudget).
class TStringList : public QObject {
    Q_OBJECT
    Q_CLASSINFO("DefaultProperty", "Strings")
    Q_PROPERTY(QString Text READ Text WRITE setText)
    Q_PROPERTY(int Count READ Count)
    Q_PROPERTY(QString CommaText READ CommaText WRITE setCommaText)
    Q_PROPERTY(QString DelimitedText READ DelimitedText WRITE setDelimitedText)
    Q_PROPERTY(QString Delimiter READ Delimiter WRITE setDelimiter)
    Q_PROPERTY(QString QuoteChar READ QuoteChar WRITE setQuoteChar)
    Q_PROPERTY(bool StrictDelimiter READ StrictDelimiter WRITE setStrictDelimiter)
    Q_PROPERTY(QString NameValueSeparator READ NameValueSeparator WRITE setNameValueSeparator)
    Q_PROPERTY(bool Sorted READ Sorted WRITE setSorted)
    Q_PROPERTY(int Duplicates READ Duplicates WRITE setDuplicates)
    Q_PROPERTY(bool CaseSensitive READ CaseSensitive WRITE setCaseSensitive)
public:
    // Duplicates, for a sorted list: ignore a line already there, accept it, or raise an error.
    enum TDuplicates { dupIgnore, dupAccept, dupError };

    Q_INVOKABLE explicit TStringList(QObject *parent = nullptr) : QObject(parent) {}
    explicit TStringList(const QStringList &lines, QObject *parent = nullptr);

    QString Text() const;                 // every line followed by CR LF
    void setText(const QString &text);    // split at CR LF, LF or CR
    int Count() const { return int(m_lines.size()); }
    const QStringList &lines() const { return m_lines; }
    // Lines separated by ","; lines with blanks, commas or quotes in quotes. Reading splits at blanks too.
    QString CommaText() const;
    void setCommaText(const QString &text);
    QString DelimitedText() const;
    void setDelimitedText(const QString &text);
    QString Delimiter() const { return m_delimiter; }
    void setDelimiter(const QString &delimiter);
    QString QuoteChar() const { return m_quote; }
    void setQuoteChar(const QString &quote);
    bool StrictDelimiter() const { return m_strict; }
    void setStrictDelimiter(bool strict) { m_strict = strict; }
    QString NameValueSeparator() const { return m_separator; }
    void setNameValueSeparator(const QString &separator);
    bool Sorted() const { return m_sorted; }
    void setSorted(bool sorted);
    int Duplicates() const { return m_duplicates; }
    void setDuplicates(int duplicates) { m_duplicates = duplicates; }
    bool CaseSensitive() const { return m_caseSensitive; }
    void setCaseSensitive(bool caseSensitive);

    // Out-of-range indexes throw std::out_of_range.
    Q_INVOKABLE QString Strings(int index) const;
    Q_INVOKABLE void setStrings(int index, const QString &line);
    Q_INVOKABLE QString Items(int index) const { return Strings(index); }
    Q_INVOKABLE void setItems(int index, const QString &line) { setStrings(index, line); }
    Q_INVOKABLE QString Names(int index) const;            // the name of a name=value line; '' without separator
    Q_INVOKABLE QString ValueFromIndex(int index) const;   // the value of a name=value line
    Q_INVOKABLE void setValueFromIndex(int index, const QString &value);
    Q_INVOKABLE QString Values(const QString &name) const; // '' when no line has the name
    // Replaces the line of the name, adds one when there is none; an empty value removes the line.
    Q_INVOKABLE void setValues(const QString &name, const QString &value);
    Q_INVOKABLE int IndexOfName(const QString &name) const;
    Q_INVOKABLE int Add(const QString &line);   // the index of the line; a sorted list keeps its order
    Q_INVOKABLE void Append(const QString &line) { Add(line); }
    Q_INVOKABLE void AddStrings(TStringList *other);
    Q_INVOKABLE void Assign(TStringList *other);
    Q_INVOKABLE void Insert(int index, const QString &line);
    Q_INVOKABLE void Delete(int index);
    Q_INVOKABLE void Clear();
    Q_INVOKABLE int IndexOf(const QString &line) const;   // -1 when absent
    Q_INVOKABLE void Exchange(int first, int second);
    Q_INVOKABLE void Move(int from, int to);
    Q_INVOKABLE void Sort();
    Q_INVOKABLE void BeginUpdate() {}
    Q_INVOKABLE void EndUpdate() {}

signals:
    void changed();

private:
    Qt::CaseSensitivity caseSensitivity() const { return m_caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive; }
    // Below, equal to or above zero as a sorts before, with or after b in the user's language.
    int compareLines(const QString &a, const QString &b) const;
    void checkIndex(int index) const;
    QString joined(QChar delimiter) const;
    void split(const QString &text, QChar delimiter);
    int insertionPoint(const QString &line) const;
    // Every change of the lines goes through these: what the lines take is charged before they change.
    void insertLine(qsizetype index, const QString &line);
    void removeLine(qsizetype index);
    void replaceLine(qsizetype index, const QString &line);
    // The list becomes lines, which take bytes; until it has them, they count with the lines it held.
    void replaceLines(const QStringList &lines, qint64 bytes);
    void hold(qint64 bytes);

    QStringList m_lines;
    qint64 m_bytes = 0;
    RunBudget::Holding m_held;
    QString m_delimiter = QStringLiteral(",");
    QString m_quote = QStringLiteral("\"");
    QString m_separator = QStringLiteral("=");
    bool m_strict = false;
    bool m_sorted = false;
    int m_duplicates = dupIgnore;
    bool m_caseSensitive = false;
};

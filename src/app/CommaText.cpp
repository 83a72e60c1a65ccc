/*
 * Splits one line into name/value pairs with a small quote-state scan: commas outside quotes end
 * an item, and each item is cut at its first '='. value() returns the first match, ignoring case.
 */
#include "CommaText.h"

CommaText::CommaText(const QString &line)
{
    QStringList texts;
    QString current;
    bool quoted = false;
    bool any = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        any = true;
        if (quoted) {
            // Inside quotes a doubled quote stands for one quote. Quotes may also open mid-item,
            // so a"b,c"d becomes the single item ab,cd.
            if (c == QLatin1Char('"') && i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"')) {
                current += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                current += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            texts << current;
            current.clear();
        } else {
            current += c;
        }
    }
    // An empty line yields no items, while "a," yields two, "a" and "".
    if (any)
        texts << current;
    for (const QString &text : std::as_const(texts)) {
        const qsizetype equals = text.indexOf(QLatin1Char('='));
        // For example "k=a=b" gives the name "k" and the value "a=b". An item without '=' gets an
        // empty value.
        m_items.append(equals < 0 ? qMakePair(text, QString()) : qMakePair(text.left(equals), text.mid(equals + 1)));
    }
}

QString CommaText::value(const QString &name) const
{
    for (const auto &[itemName, itemValue] : m_items) {
        if (itemName.compare(name, Qt::CaseInsensitive) == 0)
            return itemValue;
    }
    return QString();
}

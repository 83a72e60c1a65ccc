#include "MailAddress.h"

#include <QRegularExpression>
#include <QUrl>

namespace {

// local@domain: a dot-atom of RFC 5322 atext, and a domain of at least two letter-digit-hyphen labels.
bool isPlainAddress(const QString &address)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+(\.[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+)*)"
        R"(@([A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?\.)+[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?$)"));
    return address.size() <= 254 && pattern.match(address).hasMatch();
}

// The address with an international domain in its ACE form; empty when it is no valid address.
QString envelopeForm(const QString &text)
{
    const qsizetype at = text.lastIndexOf(QLatin1Char('@'));
    if (at <= 0)
        return QString();
    QString domain = text.mid(at + 1);
    for (QChar c : domain) {
        if (c.unicode() > 0x7F) {
            domain = QString::fromLatin1(QUrl::toAce(domain, QUrl::AceProcessingOption::IgnoreIDNWhitelist));
            break;
        }
    }
    const QString address = text.left(at + 1) + domain;
    return isPlainAddress(address) ? address : QString();
}

// A display name without its surrounding quotes and backslash escapes.
QString unquotedName(QString name)
{
    name = name.trimmed();
    if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"'))) {
        const QString inner = name.mid(1, name.size() - 2);
        name.clear();
        for (qsizetype i = 0; i < inner.size(); ++i) {
            if (inner.at(i) == QLatin1Char('\\') && i + 1 < inner.size())
                ++i;
            name += inner.at(i);
        }
    }
    return name.trimmed();
}

} // namespace

MailAddress MailAddress::parse(const QString &piece)
{
    MailAddress result;
    result.m_piece = piece;
    const QString text = piece.trimmed();
    if (text.endsWith(QLatin1Char('>'))) {
        const qsizetype open = text.lastIndexOf(QLatin1Char('<'));
        if (open < 0)
            return result;
        const QString name = unquotedName(text.left(open));
        const QString address = envelopeForm(text.mid(open + 1, text.size() - open - 2).trimmed());
        if (!address.isEmpty()) {
            result.m_name = name;
            result.m_address = address;
        }
        return result;
    }
    result.m_address = envelopeForm(text);
    return result;
}

#include "TextCollation.h"

#include <QCollator>

namespace {

QCollator collatorFor(Qt::CaseSensitivity cs)
{
    const QLocale user;
    QCollator collator(user.language() == QLocale::C ? QLocale(QLocale::Spanish, QLocale::Spain) : user);
    collator.setCaseSensitivity(cs);
    return collator;
}

} // namespace

int TextCollation::compare(const QString &a, const QString &b, Qt::CaseSensitivity cs)
{
    // A collator serves one thread at a time: each thread keeps its own.
    thread_local const QCollator sensitive = collatorFor(Qt::CaseSensitive);
    thread_local const QCollator insensitive = collatorFor(Qt::CaseInsensitive);
    return (cs == Qt::CaseSensitive ? sensitive : insensitive).compare(a, b);
}

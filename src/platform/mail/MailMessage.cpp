/*
 * Splits ";"-separated address and file lists into trimmed, non-empty pieces, and tells an HTML
 * body from plain text. Both list splitters share one helper, so addresses and paths are cut the
 * same way.
 */
#include "MailMessage.h"

namespace {

// Trims blanks and control characters at both ends.
QString trimmedPiece(const QString &piece)
{
    qsizetype begin = 0;
    qsizetype end = piece.size();
    // Other_Control also covers controls that isSpace does not, such as U+0001, so they are
    // stripped from the ends too.
    const auto isTrimmed = [](QChar c) { return c.isSpace() || c.category() == QChar::Other_Control; };
    while (begin < end && isTrimmed(piece.at(begin)))
        ++begin;
    while (end > begin && isTrimmed(piece.at(end - 1)))
        --end;
    return piece.mid(begin, end - begin);
}

QStringList splitPieces(const QString &text)
{
    QStringList pieces;
    for (const QString &piece : text.split(QLatin1Char(';'))) {
        const QString trimmed = trimmedPiece(piece);
        if (!trimmed.isEmpty())
            pieces << trimmed;
    }
    return pieces;
}

} // namespace

QStringList MailMessage::splitAddresses(const QString &text)
{
    return splitPieces(text);
}

QStringList MailMessage::splitFiles(const QString &text)
{
    return splitPieces(text);
}

bool MailMessage::looksLikeHtml(const QString &body)
{
    // A closing-tag marker decides: "<b>hi</b>" counts as HTML, while "a < b" does not.
    return body.contains(QLatin1String("</"));
}

#include "MailMessage.h"

#include <QRegularExpression>

namespace {

// Trims blanks and control characters at both ends.
QString trimmedPiece(const QString &piece)
{
    qsizetype begin = 0;
    qsizetype end = piece.size();
    const auto isTrimmed = [](QChar c) { return c.isSpace() || c.category() == QChar::Other_Control; };
    while (begin < end && isTrimmed(piece.at(begin)))
        ++begin;
    while (end > begin && isTrimmed(piece.at(end - 1)))
        --end;
    return piece.mid(begin, end - begin);
}

QStringList splitPieces(const QString &text, const QRegularExpression &separator)
{
    QStringList pieces;
    for (const QString &piece : text.split(separator)) {
        const QString trimmed = trimmedPiece(piece);
        if (!trimmed.isEmpty())
            pieces << trimmed;
    }
    return pieces;
}

} // namespace

QStringList MailMessage::splitAddresses(const QString &text)
{
    static const QRegularExpression separator(QStringLiteral("[;,]"));
    return splitPieces(text, separator);
}

QStringList MailMessage::splitFiles(const QString &text)
{
    static const QRegularExpression separator(QStringLiteral(";"));
    return splitPieces(text, separator);
}

bool MailMessage::looksLikeHtml(const QString &body)
{
    return body.contains(QLatin1String("</"));
}

#include "MimeEncoder.h"

#include <QList>

namespace {

constexpr qsizetype LineLength = 76;
// Longest text kept as it is in a header before it is encoded (leaves room for the field name).
constexpr qsizetype PlainHeaderLength = 60;
// UTF-8 bytes per encoded word: 39 bytes give 52 Base64 characters, 64 with "=?UTF-8?B?" and "?=",
// so that a line with a field name and one word stays within 76 characters.
constexpr qsizetype EncodedWordBytes = 39;

bool isPrintableAscii(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    }
    return true;
}

// Short printable ASCII that a reader would not take for an encoded word.
bool isPlainHeaderText(const QString &text)
{
    return isPrintableAscii(text) && text.size() <= PlainHeaderLength && !text.contains(QLatin1String("=?"));
}

// UTF-8 chunks that never split a character.
QList<QByteArray> utf8Chunks(const QString &text, qsizetype maxBytes)
{
    QList<QByteArray> chunks(1);
    for (qsizetype i = 0; i < text.size(); ++i) {
        qsizetype length = 1;
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            length = 2;
        const QByteArray character = text.mid(i, length).toUtf8();
        if (chunks.last().size() + character.size() > maxBytes)
            chunks.append(QByteArray());
        chunks.last() += character;
        i += length - 1;
    }
    return chunks;
}

QByteArray encodedWords(const QString &text)
{
    QList<QByteArray> words;
    for (const QByteArray &chunk : utf8Chunks(text, EncodedWordBytes))
        words << "=?UTF-8?B?" + chunk.toBase64() + "?=";
    return words.join("\r\n ");
}

QByteArray crlfLines(const QString &text)
{
    QString normalized = text;
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return normalized.toUtf8();
}

} // namespace

QByteArray MimeEncoder::base64Lines(const QByteArray &bytes)
{
    const QByteArray encoded = bytes.toBase64();
    QList<QByteArray> lines;
    for (qsizetype at = 0; at < encoded.size(); at += LineLength)
        lines << encoded.mid(at, LineLength);
    return lines.join("\r\n");
}

QByteArray MimeEncoder::quotedPrintable(const QString &text)
{
    static const char hex[] = "0123456789ABCDEF";
    QList<QByteArray> lines;
    for (const QByteArray &line : crlfLines(text).split('\n')) {
        QByteArray out;
        qsizetype column = 0;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const auto c = static_cast<unsigned char>(line.at(i));
            const bool last = i + 1 == line.size();
            const bool literal = (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !last);
            QByteArray piece;
            if (literal)
                piece = QByteArray(1, char(c));
            else
                piece = QByteArray("=") + hex[c >> 4] + hex[c & 0x0F];
            // Soft break so that no line, its "=" included, exceeds 76 characters.
            if (column + piece.size() > LineLength - 1) {
                out += "=\r\n";
                column = 0;
            }
            out += piece;
            column += piece.size();
        }
        lines << out;
    }
    return lines.join("\r\n");
}

QByteArray MimeEncoder::headerText(const QString &text)
{
    const QString clean = withoutControls(text);
    if (isPlainHeaderText(clean))
        return clean.toLatin1();
    return encodedWords(clean);
}

QByteArray MimeEncoder::displayName(const QString &name)
{
    const QString clean = withoutControls(name);
    if (!isPlainHeaderText(clean))
        return encodedWords(clean);
    QByteArray quoted = clean.toLatin1();
    quoted.replace('\\', "\\\\");
    quoted.replace('"', "\\\"");
    return '"' + quoted + '"';
}

QByteArray MimeEncoder::parameter(const QByteArray &name, const QString &value)
{
    const QString clean = withoutControls(value);
    if (isPrintableAscii(clean) && !clean.contains(QLatin1Char('"')) && !clean.contains(QLatin1Char('\\')))
        return name + "=\"" + clean.toLatin1() + '"';
    // RFC 2231 attribute-char: ALPHA, DIGIT and these, every other byte percent-encoded.
    return name + "*=UTF-8''" + clean.toUtf8().toPercentEncoding("!#$&+^`{}|");
}

QString MimeEncoder::withoutControls(const QString &text)
{
    QString clean = text;
    for (QChar &c : clean) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return clean;
}

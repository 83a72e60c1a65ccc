#pragma once

#include <QByteArray>
#include <QString>

// Encodings used in mail headers and bodies. Every result is 7-bit ASCII.
class MimeEncoder {
public:
    // Base64 in lines of 76 characters joined by CR LF, no line end after the last.
    static QByteArray base64Lines(const QByteArray &bytes);
    // UTF-8 quoted-printable of the text with its line ends turned into CR LF; no final line end added.
    static QByteArray quotedPrintable(const QString &text);
    // Header text: as it is when it is short printable ASCII without "=?", else RFC 2047 B-encoded words folded
    // onto continuation lines. Control characters become blanks first, so no line break survives.
    static QByteArray headerText(const QString &text);
    // Display name for an address header: a quoted string, or encoded words as headerText gives them.
    static QByteArray displayName(const QString &name);
    // A MIME parameter: name="value" for plain ASCII, else RFC 2231 name*=UTF-8''percent-encoded.
    static QByteArray parameter(const QByteArray &name, const QString &value);
    // The text with every control character replaced by a blank.
    static QString withoutControls(const QString &text);
};

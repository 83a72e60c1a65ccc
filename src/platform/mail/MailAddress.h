#pragma once

#include <QString>

// One address piece of an address list: a bare address ("ana@example.com") or a display name with the
// address in angle brackets (Ana Pérez <ana@example.com>, "Pérez, Ana" <ana@example.com>).
class MailAddress {
public:
    // Reads a piece; an unreadable one gives an invalid address that keeps the piece for messages.
    static MailAddress parse(const QString &piece);

    bool isValid() const { return !m_address.isEmpty(); }
    QString piece() const { return m_piece; }
    QString displayName() const { return m_name; }
    // The address as it goes into the envelope: ASCII, an international domain in its ACE form.
    QString address() const { return m_address; }

private:
    QString m_piece;
    QString m_name;
    QString m_address;
};

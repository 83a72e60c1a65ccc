#pragma once

#include "CloudRow.h"

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>

// Reads the entities of a Query Entities answer (JSON, minimal metadata) straight from its UTF-8 bytes,
// keeping the properties in the order the service sent them.
class EntityJsonReader {
public:
    explicit EntityJsonReader(QByteArrayView json);

    // Rows of the "value" array: PartitionKey, RowKey and Timestamp first, odata.* properties left out,
    // types from the "@odata.type" annotations, unannotated integers as Edm.Int32, other numbers as
    // Edm.Double, booleans as Edm.Boolean and Timestamp always as Edm.DateTime. Throws CloudError when the
    // text is not such an answer.
    QList<CloudRow> readRows();

private:
    // Names and type words repeat on every row: their QStrings are made once and shared. Rows mostly name
    // their properties in the same order: the entry after the last one found is tried first, then the index.
    struct InternedText {
        QByteArray raw;
        QString text;
    };
    struct Interned {
        QList<InternedText> entries;
        QHash<QByteArray, qsizetype> index;
        qsizetype hint = 0;
    };

    void readEntity(CloudRow &row);
    QByteArrayView readRawString();
    QByteArrayView readNumber();
    QString decodeString(QByteArrayView raw) const;
    QString intern(QByteArrayView raw, Interned &cache);
    // depth: how many objects and arrays hold the value; deeper than kMaxDepth is a malformed answer.
    void skipValue(int depth = 0);
    static constexpr int kMaxDepth = 64;
    void skipLiteral(QByteArrayView literal);
    void skipSpace();
    // Both skip blanks before the character.
    void expect(char c);
    bool consume(char c);
    [[noreturn]] void fail() const;

    const char *m_begin;
    const char *m_pos;
    const char *m_end;
    Interned m_names;
    Interned m_annotatedNames;
    Interned m_types;
    qsizetype m_lastColumnCount = 0;
};

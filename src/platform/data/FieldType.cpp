/*
 * Maps a column's declared SQL type text to a field kind, and gives a size for string kinds. A
 * regular expression splits the text into a word part and an optional "(n)" or "(n, m)". The word
 * is uppercased and its inner spaces collapsed before lookup. String words are checked first
 * against their own list; other words go through a hash table. Anything unmatched, including text
 * the pattern rejects, gives ftUnknown with size 0.
 */
#include "FieldType.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

TFieldType fieldTypeFromDeclared(const QString &declaredType, int *size)
{
    // "nvarchar( 40 )" gives word "NVARCHAR" and size 40, and "DECIMAL(10,2)" ignores the second
    // number. "INT UNSIGNED" keeps both words and so is unknown.
    static const QRegularExpression pattern(QStringLiteral(R"(^\s*([A-Za-z_ ]*?)\s*(?:\(\s*(\d+)\s*(?:,\s*\d+\s*)?\))?\s*$)"));
    const QRegularExpressionMatch match = pattern.match(declaredType);
    const QString word = match.hasMatch() ? match.captured(1).toUpper().simplified() : QString();
    // A missing size capture is empty, and toInt of empty text gives 0.
    const int declaredSize = match.hasMatch() ? match.captured(2).toInt() : 0;
    // Zeroing first leaves 0 for every kind but ftString.
    if (size)
        *size = 0;

    static const QStringList stringWords = {QStringLiteral("NVARCHAR"), QStringLiteral("VARCHAR"), QStringLiteral("CHAR"),
                                            QStringLiteral("NCHAR"), QStringLiteral("TEXT"), QStringLiteral("CHARACTER"),
                                            QStringLiteral("VARYING CHARACTER"), QStringLiteral("NATIVE CHARACTER")};
    if (stringWords.contains(word)) {
        if (size)
            *size = declaredSize > 0 ? declaredSize : 255;
        return TFieldType::ftString;
    }
    static const QHash<QString, TFieldType> kinds = {
        {QStringLiteral("MEMO"), TFieldType::ftMemo},         {QStringLiteral("CLOB"), TFieldType::ftMemo},
        {QStringLiteral("FLOAT"), TFieldType::ftFloat},       {QStringLiteral("REAL"), TFieldType::ftFloat},
        {QStringLiteral("DOUBLE"), TFieldType::ftFloat},      {QStringLiteral("DOUBLE PRECISION"), TFieldType::ftFloat},
        {QStringLiteral("NUMERIC"), TFieldType::ftFloat},     {QStringLiteral("DECIMAL"), TFieldType::ftFloat},
        {QStringLiteral("BIT"), TFieldType::ftBoolean},       {QStringLiteral("BOOLEAN"), TFieldType::ftBoolean},
        {QStringLiteral("BOOL"), TFieldType::ftBoolean},      {QStringLiteral("DATETIME"), TFieldType::ftDateTime},
        {QStringLiteral("TIMESTAMP"), TFieldType::ftDateTime}, {QStringLiteral("DATE"), TFieldType::ftDate},
        {QStringLiteral("TIME"), TFieldType::ftTime},         {QStringLiteral("BLOB"), TFieldType::ftBlob},
        {QStringLiteral("INTEGER"), TFieldType::ftInteger},   {QStringLiteral("INT"), TFieldType::ftInteger},
        {QStringLiteral("SMALLINT"), TFieldType::ftInteger},  {QStringLiteral("TINYINT"), TFieldType::ftInteger},
        {QStringLiteral("MEDIUMINT"), TFieldType::ftInteger}, {QStringLiteral("BIGINT"), TFieldType::ftLargeint},
    };
    // The table never yields ftAutoInc.
    return kinds.value(word, TFieldType::ftUnknown);
}

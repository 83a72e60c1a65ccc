#pragma once

#include "FieldType.h"

#include <QString>
#include <QVariant>

#include <optional>

class TField;

// The text a control shows for a field value under a display format: numbers through FloatFormat, dates
// through DateTimeFormat, null as empty text. Nothing when no format applies (an empty format, or a field
// kind that formats do not touch): the caller then shows the field's plain text.
class DisplayText {
public:
    // value as the field's Value gives it (dates as QDateTime).
    static std::optional<QString> format(TFieldType type, const QVariant &value, const QString &displayFormat);
    // The field's text under displayFormat, or under its own DisplayFormat when displayFormat is empty.
    static QString of(const TField *field, const QString &displayFormat);
    // A Boolean as the user reads it.
    static QString yesNo(bool value) { return value ? QStringLiteral("Sí") : QStringLiteral("No"); }
};

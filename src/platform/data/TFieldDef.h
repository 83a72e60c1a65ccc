#pragma once

#include "FieldType.h"

#include <QString>

// The definition a dataset's field is made from.
struct TFieldDef {
    QString Name;
    TFieldType DataType = TFieldType::ftString;
    int Size = 0;
    bool Required = false;

    bool operator==(const TFieldDef &other) const = default;
};

#pragma once

#include "TField.h"

// A field whose value the database assigns; copies between datasets leave it alone.
class TAutoIncField : public TField {
    Q_OBJECT
public:
    using TField::TField;
};

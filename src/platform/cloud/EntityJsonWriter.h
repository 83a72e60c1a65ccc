#pragma once

#include "CloudRow.h"

#include <QByteArray>

// JSON body of Insert Entity and Update Entity.
class EntityJsonWriter {
public:
    // Every column but Timestamp. A typed column gets its "@odata.type" annotation; Edm.Double and
    // Edm.Int32 go as JSON numbers when their text reads as one, Edm.Boolean as true/false ("true" in
    // any case is true), everything else as a string.
    static QByteArray write(const CloudRow &row);
};

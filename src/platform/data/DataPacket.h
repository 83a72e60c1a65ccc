#pragma once

#include "TFieldDef.h"

#include <QString>
#include <QVariant>
#include <QVector>

// A client dataset's XML data packet:
//   <?xml version="1.0" standalone="yes"?>  <DATAPACKET Version="2.0"><METADATA><FIELDS>
//   <FIELD attrname="Nombre" fieldtype="string" WIDTH="50"/>...</FIELDS><PARAMS/></METADATA>
//   <ROWDATA><ROW Nombre="x"/>...</ROWDATA></DATAPACKET>
// Field types: string, string.uni (WIDTH in bytes), i1/i2/i4/ui1/ui2/ui4 (SUBTYPE="Autoinc"), i8, r4/r8/fixed,
// boolean (TRUE/FALSE), date (yyyymmdd), time (hh:mm:sszzz), dateTime (yyyymmddThh:mm:sszzz) and bin.hex:
// SUBTYPE="Text" is a memo written as text, other subtypes a blob written in Base64. A null value is an
// absent attribute. Optional parameters are read from the attributes of PARAMS and from its
// <PARAM Name="" Value=""/> children, and written as such children.
struct DataPacket {
    QVector<TFieldDef> fields;
    QVector<QVector<QVariant>> rows;   // values in each field kind's stored form (FieldValue)
    QVariantMap params;

    static DataPacket read(const QString &xml);   // throws DataError
    QString write() const;
};

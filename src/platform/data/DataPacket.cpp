/*
 * Reads and writes the XML data packet form: a DATAPACKET root holding METADATA with FIELDS and
 * PARAMS, then ROWDATA with one ROW element per record whose attributes are named after fields.
 * read() turns each FIELD into a TFieldDef through readField, records its position, and converts
 * ROW attributes through readValue into a QVariant row of that width. write() goes the other way
 * with fieldType and writeValue. Dates and times are held in rows as text from DateTimeText::toIso
 * and written in the compact yyyyMMdd'T'hh:mm:sszzz form. An unknown field type or an unreadable
 * value raises DataError.
 */
#include "DataPacket.h"

#include "DataError.h"
#include "DateTimeText.h"
#include "FieldValue.h"

#include <QHash>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {
const QString TextSubtype = QStringLiteral("Text");

TFieldDef readField(const QXmlStreamAttributes &attributes)
{
    TFieldDef def;
    def.Name = attributes.value(QLatin1String("attrname")).toString();
    const QString type = attributes.value(QLatin1String("fieldtype")).toString().toLower();
    const QString subtype = attributes.value(QLatin1String("SUBTYPE")).toString();
    const int width = attributes.value(QLatin1String("WIDTH")).toInt();
    // Only the text true, in any case, makes a field required.
    def.Required = attributes.value(QLatin1String("required")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    if (def.Name.isEmpty())
        throw DataError(QStringLiteral("Paquete de datos: un campo no tiene nombre"));
    static const QStringList integers = {QStringLiteral("i1"), QStringLiteral("i2"), QStringLiteral("i4"),
                                         QStringLiteral("ui1"), QStringLiteral("ui2"), QStringLiteral("ui4")};
    if (type == QLatin1String("string")) {
        def.DataType = TFieldType::ftString;
        def.Size = width;
    } else if (type == QLatin1String("string.uni")) {
        def.DataType = TFieldType::ftString;
        // string.uni gets half its WIDTH as size; WIDTH 40 gives 20.
        def.Size = width / 2;
    } else if (integers.contains(type)) {
        // Each integer width up to four bytes, signed or not, maps to the integer type; the
        // Autoinc subtype, in any case, makes it auto-increment instead.
        def.DataType = subtype.compare(QLatin1String("Autoinc"), Qt::CaseInsensitive) == 0 ? TFieldType::ftAutoInc
                                                                                            : TFieldType::ftInteger;
    } else if (type == QLatin1String("i8") || type == QLatin1String("ui8")) {
        def.DataType = TFieldType::ftLargeint;
    } else if (type == QLatin1String("r4") || type == QLatin1String("r8") || type.startsWith(QLatin1String("fixed"))) {
        def.DataType = TFieldType::ftFloat;
    } else if (type == QLatin1String("boolean")) {
        def.DataType = TFieldType::ftBoolean;
    } else if (type == QLatin1String("date")) {
        def.DataType = TFieldType::ftDate;
    } else if (type == QLatin1String("time")) {
        def.DataType = TFieldType::ftTime;
    } else if (type == QLatin1String("datetime") || type == QLatin1String("sqldatetime")) {
        def.DataType = TFieldType::ftDateTime;
    } else if (type == QLatin1String("bin.hex")) {
        // bin.hex is a memo when its subtype ends in Text (in any case) and a blob otherwise;
        // write() emits the Text and Binary subtypes to match.
        def.DataType = subtype.endsWith(TextSubtype, Qt::CaseInsensitive) ? TFieldType::ftMemo : TFieldType::ftBlob;
    } else {
        throw DataError(QStringLiteral("Paquete de datos: el campo '%1' es de un tipo no admitido: %2").arg(def.Name, type));
    }
    return def;
}

bool readPacketDate(const QString &text, TFieldType type, QDate *date, QTime *time)
{
    // A time alone is placed on 1899-12-30. More than 8 characters means milliseconds follow with
    // no separator, as in 12:30:05123.
    if (type == TFieldType::ftTime) {
        *date = QDate(1899, 12, 30);
        *time = QTime::fromString(text, text.size() > 8 ? QStringLiteral("hh:mm:sszzz") : QStringLiteral("hh:mm:ss"));
        return time->isValid();
    }
    *date = QDate::fromString(text.left(8), QStringLiteral("yyyyMMdd"));
    *time = QTime(0, 0);
    // When the first 8 characters are not a yyyyMMdd date, the whole text is tried as ISO instead.
    if (!date->isValid())
        return DateTimeText::parseIso(text, date, time);
    if (text.size() == 8)
        return true;
    const QString clock = text.mid(9);
    *time = QTime::fromString(clock, clock.size() > 8 ? QStringLiteral("hh:mm:sszzz") : QStringLiteral("hh:mm:ss"));
    // The ninth character must be T; 20240131T12:30:05 gives 2024-01-31 and 12:30:05, while a date
    // alone of 8 characters keeps midnight.
    return text.at(8) == QLatin1Char('T') && time->isValid();
}

QVariant readValue(const TFieldDef &def, const QString &text)
{
    bool ok = true;
    QVariant value;
    switch (def.DataType) {
    case TFieldType::ftInteger:
    case TFieldType::ftAutoInc:
    case TFieldType::ftLargeint:
        // All integer kinds parse as 64-bit, and FieldValue::fromStorage shapes the value for the
        // field type.
        value = FieldValue::fromStorage(def.DataType, text.toLongLong(&ok));
        break;
    case TFieldType::ftFloat:
        value = text.toDouble(&ok);
        break;
    case TFieldType::ftBoolean:
        // Only TRUE or FALSE, in any case, is accepted; anything else fails below.
        ok = text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0
             || text.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0;
        value = text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
        break;
    case TFieldType::ftDateTime:
    case TFieldType::ftDate:
    case TFieldType::ftTime: {
        QDate date;
        QTime time;
        ok = readPacketDate(text, def.DataType, &date, &time);
        // Dates, times and timestamps all become ISO text built from the parsed date and time, so
        // a time alone carries the date 1899-12-30.
        value = DateTimeText::toIso(date, time);
        break;
    }
    case TFieldType::ftBlob: {
        // Blob text must be strict base64; a decoding error rejects the value.
        const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        ok = bool(decoded);
        value = decoded.decoded;
        break;
    }
    // Strings, memos and any other type keep the attribute text as it is.
    default:
        value = text;
    }
    // A single bad value rejects the whole packet, and the message names the text and the field.
    if (!ok)
        throw DataError(QStringLiteral("Paquete de datos: '%1' no es un valor válido para el campo '%2'").arg(text, def.Name));
    return value;
}

QString fieldType(TFieldType type)
{
    switch (type) {
    case TFieldType::ftInteger:
    case TFieldType::ftAutoInc:
        // Auto-increment is written as i4 too; the Autoinc subtype written by write() keeps it
        // apart.
        return QStringLiteral("i4");
    case TFieldType::ftLargeint:
        return QStringLiteral("i8");
    case TFieldType::ftFloat:
        return QStringLiteral("r8");
    case TFieldType::ftBoolean:
        return QStringLiteral("boolean");
    case TFieldType::ftDateTime:
        return QStringLiteral("dateTime");
    case TFieldType::ftDate:
        return QStringLiteral("date");
    case TFieldType::ftTime:
        return QStringLiteral("time");
    case TFieldType::ftMemo:
    case TFieldType::ftBlob:
        return QStringLiteral("bin.hex");
    // Any other type, strings included, is written as string.
    default:
        return QStringLiteral("string");
    }
}

QString writeValue(TFieldType type, const QVariant &stored)
{
    QDate date;
    QTime time;
    // Date-type fields stored as ISO text are converted to packet form; text that does not parse
    // falls through to the generic cases.
    if (FieldValue::isDate(type) && stored.typeId() == QMetaType::QString
        && DateTimeText::parseIso(stored.toString(), &date, &time)) {
        if (type == TFieldType::ftDate)
            return date.toString(QStringLiteral("yyyyMMdd"));
        if (type == TFieldType::ftTime)
            return time.toString(QStringLiteral("hh:mm:sszzz"));
        return date.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('T') + time.toString(QStringLiteral("hh:mm:sszzz"));
    }
    switch (stored.typeId()) {
    case QMetaType::Bool:
        return stored.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case QMetaType::Double:
        // This is the shortest form that reads back to the same double.
        return QString::number(stored.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QByteArray:
        return QString::fromLatin1(stored.toByteArray().toBase64());
    default:
        return stored.toString();
    }
}
}

DataPacket DataPacket::read(const QString &xml)
{
    DataPacket packet;
    QHash<QString, int> columns;
    bool isPacket = false;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        // Only start elements matter; closing tags and text are skipped.
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = reader.name();
        const QXmlStreamAttributes attributes = reader.attributes();
        if (name == QLatin1String("DATAPACKET")) {
            isPacket = true;
        } else if (!isPacket) {
            break;
        } else if (name == QLatin1String("FIELD")) {
            const TFieldDef def = readField(attributes);
            // Maps the name to its column; a repeated name points at its last FIELD.
            columns.insert(def.Name, int(packet.fields.size()));
            packet.fields << def;
        } else if (name == QLatin1String("PARAMS")) {
            // Every attribute of the PARAMS element itself becomes a parameter.
            for (const QXmlStreamAttribute &attribute : attributes)
                packet.params.insert(attribute.name().toString(), attribute.value().toString());
        } else if (name == QLatin1String("PARAM")) {
            QString key, value;
            for (const QXmlStreamAttribute &attribute : attributes) {
                // Name and Value match in any case; a PARAM without a name is dropped.
                if (attribute.name().compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0)
                    key = attribute.value().toString();
                else if (attribute.name().compare(QLatin1String("Value"), Qt::CaseInsensitive) == 0)
                    value = attribute.value().toString();
            }
            if (!key.isEmpty())
                packet.params.insert(key, value);
        } else if (name == QLatin1String("ROW")) {
            // The row has one slot per field read so far. Attributes that name no field are
            // ignored, and fields without an attribute stay as empty QVariants.
            QVector<QVariant> row(packet.fields.size());
            for (const QXmlStreamAttribute &attribute : attributes) {
                const auto column = columns.constFind(attribute.name().toString());
                if (column != columns.constEnd())
                    row[*column] = readValue(packet.fields.at(*column), attribute.value().toString());
            }
            packet.rows << row;
        }
    }
    // Malformed XML or a missing DATAPACKET root raises an error; the message carries the reader's
    // error when there is one.
    if (reader.hasError() || !isPacket)
        throw DataError(QStringLiteral("El texto no es un paquete de datos XML válido%1")
                            .arg(reader.hasError() ? QStringLiteral(": ") + reader.errorString() : QString()));
    return packet;
}

QString DataPacket::write() const
{
    // The declaration is written by hand, and the writer appends the elements after it in the same
    // string.
    QString xml = QStringLiteral("<?xml version=\"1.0\" standalone=\"yes\"?>  ");
    QXmlStreamWriter writer(&xml);
    writer.writeStartElement(QStringLiteral("DATAPACKET"));
    writer.writeAttribute(QStringLiteral("Version"), QStringLiteral("2.0"));
    writer.writeStartElement(QStringLiteral("METADATA"));
    writer.writeStartElement(QStringLiteral("FIELDS"));
    for (const TFieldDef &def : fields) {
        writer.writeEmptyElement(QStringLiteral("FIELD"));
        writer.writeAttribute(QStringLiteral("attrname"), def.Name);
        writer.writeAttribute(QStringLiteral("fieldtype"), fieldType(def.DataType));
        if (def.Required)
            writer.writeAttribute(QStringLiteral("required"), QStringLiteral("true"));
        if (def.DataType == TFieldType::ftMemo)
            writer.writeAttribute(QStringLiteral("SUBTYPE"), TextSubtype);
        else if (def.DataType == TFieldType::ftBlob)
            writer.writeAttribute(QStringLiteral("SUBTYPE"), QStringLiteral("Binary"));
        else if (def.DataType == TFieldType::ftAutoInc)
            writer.writeAttribute(QStringLiteral("SUBTYPE"), QStringLiteral("Autoinc"));
        // WIDTH is written only for strings with a positive size.
        if (def.DataType == TFieldType::ftString && def.Size > 0)
            writer.writeAttribute(QStringLiteral("WIDTH"), QString::number(def.Size));
    }
    // Closes FIELDS; PARAMS stays inside METADATA.
    writer.writeEndElement();
    if (params.isEmpty()) {
        writer.writeEmptyElement(QStringLiteral("PARAMS"));
    } else {
        writer.writeStartElement(QStringLiteral("PARAMS"));
        for (auto it = params.constBegin(); it != params.constEnd(); ++it) {
            writer.writeEmptyElement(QStringLiteral("PARAM"));
            writer.writeAttribute(QStringLiteral("Name"), it.key());
            writer.writeAttribute(QStringLiteral("Value"), it.value().toString());
        }
        writer.writeEndElement();
    }
    // Closes METADATA before ROWDATA starts.
    writer.writeEndElement();
    writer.writeStartElement(QStringLiteral("ROWDATA"));
    for (const QVector<QVariant> &row : rows) {
        writer.writeEmptyElement(QStringLiteral("ROW"));
        // Stops at the shorter of fields and row; null values are left out, and read() leaves
        // missing attributes as empty QVariants.
        for (int i = 0; i < fields.size() && i < row.size(); ++i) {
            if (!FieldValue::isNull(row.at(i)))
                writer.writeAttribute(fields.at(i).Name, writeValue(fields.at(i).DataType, row.at(i)));
        }
    }
    writer.writeEndElement();
    // Closes DATAPACKET after ROWDATA.
    writer.writeEndElement();
    return xml;
}

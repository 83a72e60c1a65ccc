/*
 * Keeps an in-memory dataset's field definitions, parameters and loaded records, and hands them to
 * TDataSet when it opens. Definitions come from AddFieldDef, SetFieldDefs or a packet. setXMLData
 * fills m_loaded and reopens. openData moves m_loaded out, so a later reopen without a new packet
 * starts with no records.
 */
#include "TClientDataSet.h"

#include "DataError.h"
#include "DataPacket.h"

#include <QFile>

void TClientDataSet::AddFieldDef(const QString &name, TFieldType type, int size, bool required)
{
    checkInactive();
    m_defs.append(TFieldDef{name, type, size, required});
}

void TClientDataSet::SetFieldDefs(const QVector<TFieldDef> &defs)
{
    checkInactive();
    m_defs = defs;
}

void TClientDataSet::ClearFields()
{
    Close();
    m_defs.clear();
    // Dropping m_loaded keeps a later open from reusing an old packet's records; setData with no
    // definitions removes the fields.
    m_loaded = RecordStore();
    setData({}, RecordStore());
}

void TClientDataSet::CreateDataSet()
{
    if (m_defs.isEmpty())
        throw DataError(QStringLiteral("%1: faltan las definiciones de los campos").arg(objectName()));
    Close();
    // Any records loaded earlier are dropped, so CreateDataSet opens with none.
    m_loaded = RecordStore(int(m_defs.size()));
    Open();
}

void TClientDataSet::EmptyDataSet()
{
    checkActive();
    Cancel();
    // A pending insert is cancelled first, before resetRecords replaces the store its new record
    // lives in.
    resetRecords(RecordStore(FieldCount()));
}

void TClientDataSet::openData()
{
    // Without a packet's records the dataset opens empty.
    if (m_loaded.fieldCount() != m_defs.size())
        m_loaded = RecordStore(int(m_defs.size()));
    setData(m_defs, std::exchange(m_loaded, RecordStore()));
}

QString TClientDataSet::XMLData()
{
    DataPacket packet;
    packet.params = m_params;
    if (Active()) {
        Post();
        packet.fields = FieldDefs();
        // These are all records in read order, ignoring filter and index, so the packet holds
        // every record.
        packet.rows = recordValues();
    } else {
        packet.fields = m_defs;
    }
    return packet.write();
}

void TClientDataSet::setXMLData(const QString &xml)
{
    // read throws before Close runs, which is what leaves the dataset untouched on a bad text.
    DataPacket packet = DataPacket::read(xml);
    Close();
    m_defs = packet.fields;
    m_params = packet.params;
    m_loaded = RecordStore(int(m_defs.size()));
    for (const QVector<QVariant> &values : std::as_const(packet.rows))
        m_loaded.setValues(m_loaded.append(), values);
    Open();
}

void TClientDataSet::LoadFromFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw DataError(QStringLiteral("No se puede leer el archivo %1").arg(fileName));
    setXMLData(QString::fromUtf8(file.readAll()));
}

void TClientDataSet::SaveToFile(const QString &fileName)
{
    const QByteArray bytes = XMLData().toUtf8();
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw DataError(QStringLiteral("No se puede escribir el archivo %1").arg(fileName));
}

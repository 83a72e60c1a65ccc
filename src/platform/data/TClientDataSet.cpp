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
    m_loaded.clear();
    setData({}, {});
}

void TClientDataSet::CreateDataSet()
{
    if (m_defs.isEmpty())
        throw DataError(QStringLiteral("%1: faltan las definiciones de los campos").arg(objectName()));
    Close();
    m_loaded.clear();
    Open();
}

void TClientDataSet::EmptyDataSet()
{
    checkActive();
    Cancel();
    resetRecords({});
}

void TClientDataSet::openData()
{
    setData(m_defs, std::exchange(m_loaded, {}));
}

QString TClientDataSet::XMLData()
{
    DataPacket packet;
    packet.params = m_params;
    if (Active()) {
        Post();
        packet.fields = FieldDefs();
        packet.rows.reserve(records().size());
        for (const Record &record : records())
            packet.rows << record.values;
    } else {
        packet.fields = m_defs;
    }
    return packet.write();
}

void TClientDataSet::setXMLData(const QString &xml)
{
    DataPacket packet = DataPacket::read(xml);
    Close();
    m_defs = packet.fields;
    m_params = packet.params;
    m_loaded.clear();
    m_loaded.reserve(packet.rows.size());
    for (QVector<QVariant> &values : packet.rows)
        m_loaded.append(Record{std::move(values), 0});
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

/*
 * Keeps a query's field definitions and rows until the dataset opens, then hands both to
 * TDataSet's own storage; posting or deleting a record throws a DataError with one shared
 * read-only message.
 */
#include "THtQueryDataSet.h"

#include "DataError.h"

namespace {
const QString ReadOnlyMessage = QStringLiteral("Los datos de una consulta de informe son de solo lectura");
}

THtQueryDataSet::THtQueryDataSet(QVector<TFieldDef> defs, QVector<Record> records, QObject *parent)
    : TDataSet(parent), m_defs(std::move(defs)), m_records(std::move(records))
{
}

void THtQueryDataSet::openData()
{
    setData(m_defs, std::move(m_records));
    m_records.clear();
}

void THtQueryDataSet::postRecord(Record &, const Record *)
{
    throw DataError(ReadOnlyMessage);
}

void THtQueryDataSet::deleteRecord(const Record &)
{
    throw DataError(ReadOnlyMessage);
}

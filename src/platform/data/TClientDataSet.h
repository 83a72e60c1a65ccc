#pragma once

#include "TDataSet.h"
#include "TDataSource.h"

#include <QPointer>
#include <QVariantMap>

// A dataset that lives only in memory: made from field definitions (CreateDataSet) or from an XML data
// packet (XMLData, LoadFromFile). Posts and deletes change only the records held here.
class TClientDataSet : public TDataSet {
    Q_OBJECT
    Q_CLASSINFO("ScriptHidden", "LoadFromFile,SaveToFile")
    Q_PROPERTY(QString XMLData READ XMLData WRITE setXMLData)
    Q_PROPERTY(TDataSource *MasterSource READ MasterSource WRITE setMasterSource)
public:
    explicit TClientDataSet(QObject *parent = nullptr) : TDataSet(parent) {}

    // Definitions for the next CreateDataSet; throw DataError while active.
    void AddFieldDef(const QString &name, TFieldType type, int size = 0, bool required = false);
    void SetFieldDefs(const QVector<TFieldDef> &defs);
    Q_INVOKABLE void ClearFields();       // closes and drops definitions and fields
    Q_INVOKABLE void CreateDataSet();     // opens empty with the definitions; throws DataError without any
    Q_INVOKABLE void EmptyDataSet();      // drops every record
    Q_INVOKABLE void MergeChangeLog() {}  // changes apply at once: there is no change log to merge

    // The packet of the definitions, the posted records (a pending edit is posted first) and the parameters.
    QString XMLData();
    // Replaces definitions, records and parameters with a packet's and opens; throws DataError when the
    // text is not a packet, leaving the dataset as it was.
    void setXMLData(const QString &xml);
    Q_INVOKABLE void LoadFromFile(const QString &fileName);   // UTF-8 packet
    Q_INVOKABLE void SaveToFile(const QString &fileName);

    // The data source of the record this dataset belongs to; kept for whoever needs the record.
    TDataSource *MasterSource() const { return m_masterSource; }
    void setMasterSource(TDataSource *source) { m_masterSource = source; }

    QVariantMap Params() const { return m_params; }
    Q_INVOKABLE QVariant GetOptionalParam(const QString &name) const { return m_params.value(name); }
    Q_INVOKABLE void SetOptionalParam(const QString &name, const QVariant &value) { m_params.insert(name, value); }

protected:
    void openData() override;
    void refreshData() override {}

private:
    QVector<TFieldDef> m_defs;
    RecordStore m_loaded;   // records of a packet, taken by the next open
    QVariantMap m_params;
    QPointer<TDataSource> m_masterSource;
};

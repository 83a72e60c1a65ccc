#pragma once

#include "DataError.h"
#include "RecordStore.h"
#include "StoredValue.h"
#include "TField.h"
#include "TFieldDef.h"
#include "TFields.h"

#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>
#include <optional>

class FilterExpression;
class IndexOrder;

// A dataset holding all its records in memory: a cursor over the records that pass the filter, the
// state machine of edit, insert, post and cancel, and the events of a Delphi dataset as signals.
// A Before... handler may throw EAbort to abandon the operation silently.
// Subclasses load the records (openData) and write posted or deleted ones (postRecord, deleteRecord).
// A subclass may open with its fields alone (setDeferredData): the records are then read the first time
// anything looks at them, so an open dataset that nobody reads costs nothing.
class TDataSet : public QObject {
    Q_OBJECT
    Q_CLASSINFO("DefaultProperty", "FieldValues")
    Q_PROPERTY(int Tag READ Tag WRITE setTag)
    Q_PROPERTY(bool Active READ Active WRITE setActive)
    Q_PROPERTY(TDataSetState State READ State)
    Q_PROPERTY(int RecordCount READ RecordCount)
    Q_PROPERTY(int RecNo READ RecNo WRITE setRecNo)
    Q_PROPERTY(bool Eof READ Eof)
    Q_PROPERTY(bool Bof READ Bof)
    Q_PROPERTY(bool IsEmpty READ IsEmpty)
    Q_PROPERTY(bool Modified READ Modified)
    Q_PROPERTY(QString Filter READ Filter WRITE setFilter)
    Q_PROPERTY(bool Filtered READ Filtered WRITE setFiltered)
    Q_PROPERTY(QString IndexFieldNames READ IndexFieldNames WRITE setIndexFieldNames)
public:
    enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };
    Q_ENUM(TDataSetState)
    enum TLocateOption { loCaseInsensitive = 0x1, loPartialKey = 0x2 };
    Q_DECLARE_FLAGS(TLocateOptions, TLocateOption)
    Q_FLAG(TLocateOptions)

    // One record's values in field order, in each field kind's stored form (FieldValue), and its rowid
    // for table rows: the form in which subclasses write and delete records.
    struct Record {
        QVector<QVariant> values;
        qint64 rowId = 0;
    };

    explicit TDataSet(QObject *parent = nullptr);
    ~TDataSet() override;

    int Tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    bool Active() const { return m_state != dsInactive; }
    void setActive(bool active);
    TDataSetState State() const { return m_state; }
    int RecordCount() const { return int(visible().size()); }
    int RecNo() const { return (ensureRecords(), m_cursor + 1); }   // 1-based; 0 without records
    void setRecNo(int recNo);
    bool Eof() const { return (ensureRecords(), m_eof); }
    bool Bof() const { return (ensureRecords(), m_bof); }
    bool IsEmpty() const { return visible().isEmpty(); }
    bool Modified() const { return m_modified; }
    QString Filter() const { return m_filter; }
    void setFilter(const QString &filter);          // throws DataError when filtering and the text is wrong
    bool Filtered() const { return m_filtered; }
    void setFiltered(bool filtered);                // throws DataError and stays unfiltered when the text is wrong
    // The records' order in memory (see IndexOrder); empty: the order they were read in. The current
    // record stays current. Throws DataError for a field the dataset does not have.
    QString IndexFieldNames() const { return m_indexFieldNames; }
    void setIndexFieldNames(const QString &names);

    Q_INVOKABLE void Open();
    Q_INVOKABLE void Close();
    Q_INVOKABLE void First();
    Q_INVOKABLE void Last();
    Q_INVOKABLE void Next();
    Q_INVOKABLE void Prior();
    Q_INVOKABLE int MoveBy(int distance);   // the distance moved
    Q_INVOKABLE void Edit();
    Q_INVOKABLE void Insert();
    Q_INVOKABLE void Append();
    Q_INVOKABLE void Post();
    Q_INVOKABLE void Cancel();
    Q_INVOKABLE void Delete();
    Q_INVOKABLE void Refresh();

    Q_INVOKABLE TFields *Fields() const { return m_fields; }
    Q_INVOKABLE int FieldCount() const;
    Q_INVOKABLE TField *FindField(const QString &name) const;
    Q_INVOKABLE TField *FieldByName(const QString &name) const;
    Q_INVOKABLE QStringList GetFieldNames() const;
    // "DataSet.FieldValues['Name']" and "DataSet['Name']": the field's value; throws DataError for an unknown field.
    Q_INVOKABLE QVariant FieldValues(const QString &name) const;
    Q_INVOKABLE void setFieldValues(const QString &name, const QVariant &value);
    const QVector<TFieldDef> &FieldDefs() const { return m_fieldDefs; }

    // keyFields separated by ';'; keyValues one value or a list with one value per key field.
    Q_INVOKABLE bool Locate(const QString &keyFields, const QVariant &keyValues, TLocateOptions options = {});
    // The value (or list of values for several ';'-separated result fields) of the first matching record; null when none.
    Q_INVOKABLE QVariant Lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields);

    Q_INVOKABLE void DisableControls();
    Q_INVOKABLE void EnableControls();
    Q_INVOKABLE bool ControlsDisabled() const { return m_disableCount > 0; }

    // The current record's stored value of a field; null without a current record.
    StoredValue storedValue(int fieldIndex) const;
    // Sets a stored value of the current record; throws DataError unless editing or inserting.
    void setStoredValue(TField *field, const QVariant &value);
    // Stored value of a record by its 0-based position among the visible records.
    StoredValue storedValueAt(int row, int fieldIndex) const;

signals:
    void BeforeOpen(TDataSet *DataSet);
    void AfterOpen(TDataSet *DataSet);
    void BeforeClose(TDataSet *DataSet);
    void AfterClose(TDataSet *DataSet);
    void BeforePost(TDataSet *DataSet);
    void AfterPost(TDataSet *DataSet);
    void BeforeInsert(TDataSet *DataSet);
    void AfterInsert(TDataSet *DataSet);
    void BeforeEdit(TDataSet *DataSet);
    void AfterEdit(TDataSet *DataSet);
    void BeforeDelete(TDataSet *DataSet);
    void AfterDelete(TDataSet *DataSet);
    void BeforeCancel(TDataSet *DataSet);
    void AfterCancel(TDataSet *DataSet);
    void AfterScroll(TDataSet *DataSet);
    void OnNewRecord(TDataSet *DataSet);

    // Notifications for data sources and models; held back while controls are disabled.
    void StateChanged();
    void DataChanged(TField *field);   // nullptr: the whole record changed or another record became current
    void UpdateRecord();               // a post begins: linked controls write their pending edits
    void RecordsChanged();             // records were added, removed, reordered, or fields changed
    // For observers that keep a figure over the visible records up to date, never held back: one
    // posted record's stored values as they were and as they are among the visible records (before
    // null: it was not among them; after null: it is no longer), sent before AfterPost and AfterDelete.
    // Edits in progress are not sent.
    void VisibleRecordChanged(const QVector<QVariant> *before, const QVector<QVariant> *after);
    // The visible records changed as a whole: opened, closed, read again or filtered.
    void VisibleRecordsReset();

protected:
    // Fills the field definitions and records through setData; throws DataError.
    virtual void openData() = 0;
    // Writes a posted record; before is null for an inserted record. May update the record.
    virtual void postRecord(Record &record, const Record *before);
    virtual void deleteRecord(const Record &record);
    // What finds a record of records() again after a refresh; invalid when only the position can.
    virtual QVariant recordIdentity(int record) const;
    // Loads again for Refresh; openData unless the records live only here.
    virtual void refreshData();
    // The records that setDeferredData left to be read; throws DataError.
    virtual RecordStore readDeferredRecords();
    // Drops the data kept by openData when the dataset closes.
    virtual void closeData();
    // The records of a dataset closing from browse state, before they are dropped; they may be taken.
    virtual void closingRecords(RecordStore &records);

    // The records' field count must be the definitions'.
    void setData(const QVector<TFieldDef> &defs, RecordStore records);
    // From openData: the fields now, the records (readDeferredRecords) when first needed. A filtered
    // dataset reads them at once, so that a filter the records reject fails the opening.
    void setDeferredData(const QVector<TFieldDef> &defs);
    // Replaces the records of an active dataset in browse state; the cursor goes to the first.
    void resetRecords(RecordStore records);
    const RecordStore &records() const { return (ensureRecords(), m_records); }
    // Every record's values, in the records' order.
    QVector<QVector<QVariant>> recordValues() const;
    void checkInactive() const;
    void checkActive() const;

private:
    // Reads the records that opening left to be read, as the opening would have.
    void ensureRecords() const
    {
        if (m_recordsPending)
            const_cast<TDataSet *>(this)->readPendingRecords();
    }
    void readPendingRecords();
    const QVector<int> &visible() const { return (ensureRecords(), m_visible); }
    bool fireBefore(void (TDataSet::*signal)(TDataSet *));
    bool checkBrowseMode();   // posts a pending edit; false when the post was abandoned
    bool postChanges();
    void setState(TDataSetState state);
    void setFieldsFrom(const QVector<TFieldDef> &defs);
    void takeRecords(RecordStore records);
    int currentRecord() const { return m_visible.at(m_cursor); }
    Record recordAt(int record) const;
    void storeRecord(int record, const Record &values);
    void applyFilter(const QString &text);   // compiles and rebuilds the visible records; throws DataError
    // The filter over reloaded records; a text the new fields reject turns filtering off and is answered.
    std::optional<DataError> reapplyFilter();
    // The visible records: those that pass the filter, in the index's order.
    void rebuildVisible();
    // Cursor to a visible position (-1: none) with the given Bof and Eof; scroll notifications when it moves.
    void moveTo(int position, bool bof, bool eof);
    void scrollTo(int position, bool bof, bool eof);   // with scroll notifications in any case
    void insertRecord(bool append);
    void removeRecordAt(int position);
    void discardInsert();
    int findRecord(const QString &keyFields, const QVariant &keyValues, TLocateOptions options) const;
    void notifyDataChanged(TField *field);
    void notifyStateChanged();
    void notifyRecordsChanged();

    int m_tag = 0;
    TDataSetState m_state = dsInactive;
    TFields *m_fields;
    QVector<TFieldDef> m_fieldDefs;
    RecordStore m_records;
    QVector<int> m_order;     // indexes into m_records of the records, in their order
    QVector<int> m_visible;   // indexes into m_records of the records that pass the filter, in order
    bool m_recordsPending = false;   // open, the records not read yet (setDeferredData)
    int m_cursor = -1;        // position in m_visible
    bool m_bof = true;
    bool m_eof = true;
    bool m_modified = false;
    Record m_editBackup;      // the record as it was when Edit began
    QString m_filter;
    bool m_filtered = false;
    std::unique_ptr<FilterExpression> m_filterExpression;
    QString m_indexFieldNames;
    std::unique_ptr<IndexOrder> m_indexOrder;   // made from the names for the current fields when needed
    int m_disableCount = 0;
    bool m_pendingState = false;
    bool m_pendingRecords = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TDataSet::TLocateOptions)

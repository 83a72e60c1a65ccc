/*
 * Implements the cursor over records shared by the concrete datasets. m_records holds the values
 * and m_order lists record numbers in read order. m_visible holds the numbers the filter passes,
 * sorted by the index, and m_cursor is a position in m_visible. Open gets fields and records from
 * openData; Edit, Insert, Post, Cancel and Delete move between browse, edit and insert states and
 * call postRecord and deleteRecord, which subclasses override. Notifications are held while
 * controls are disabled and sent by EnableControls. Methods that read records call ensureRecords
 * first, since setDeferredData can leave them unread.
 */
#include "TDataSet.h"

#include "DataError.h"
#include "EAbort.h"
#include "FieldValue.h"
#include "FilterExpression.h"
#include "IndexOrder.h"
#include "TField.h"
#include "TFields.h"

#include <numeric>

namespace {
// Splits "a; b;;c" into a, b and c: empty and blank names are dropped and the rest trimmed.
QStringList splitNames(const QString &names)
{
    QStringList result;
    for (const QString &name : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (!name.trimmed().isEmpty())
            result << name.trimmed();
    }
    return result;
}
}

TDataSet::TDataSet(QObject *parent) : QObject(parent), m_fields(new TFields(this)) {}

TDataSet::~TDataSet() = default;

void TDataSet::setActive(bool active)
{
    if (active)
        Open();
    else
        Close();
}

void TDataSet::checkActive() const
{
    if (!Active())
        throw DataError(QStringLiteral("No se puede realizar esta operación en un conjunto de datos cerrado"));
}

void TDataSet::checkInactive() const
{
    if (Active())
        throw DataError(QStringLiteral("No se puede realizar esta operación en un conjunto de datos abierto"));
}

// A handler cancels an operation by throwing EAbort, which gives false here; any other exception
// passes through.
bool TDataSet::fireBefore(void (TDataSet::*signal)(TDataSet *))
{
    try {
        (this->*signal)(this);
        return true;
    } catch (const EAbort &) {
        return false;
    }
}

void TDataSet::Open()
{
    // Opening an open dataset does nothing, and an abort in BeforeOpen leaves it closed.
    if (Active() || !fireBefore(&TDataSet::BeforeOpen))
        return;
    // Cleared before openData so that openData can set it through setDeferredData.
    m_recordsPending = false;
    openData();
    m_state = dsBrowse;
    m_modified = false;
    std::optional<DataError> filterError;
    // While records are pending, filter and cursor are left for readPendingRecords.
    if (!m_recordsPending) {
        filterError = reapplyFilter();
        // The cursor starts on the first visible record with BOF set, or at -1 with EOF also set
        // when nothing is visible.
        m_cursor = m_visible.isEmpty() ? -1 : 0;
        m_bof = true;
        m_eof = m_visible.isEmpty();
    }
    notifyStateChanged();
    notifyRecordsChanged();
    notifyDataChanged(nullptr);
    emit VisibleRecordsReset();
    emit AfterOpen(this);
    emit AfterScroll(this);
    // A filter that fails to parse is switched off and the dataset still opens; the error is
    // thrown only after every open signal has gone out.
    if (filterError)
        throw *filterError;
}

void TDataSet::Close()
{
    if (!Active() || !fireBefore(&TDataSet::BeforeClose))
        return;
    // A subclass is handed the records before they are dropped only in browse state with the
    // records read; an unposted edit or insert is not handed over.
    if (m_state == dsBrowse && !m_recordsPending)
        closingRecords(m_records);
    m_state = dsInactive;
    m_recordsPending = false;
    m_records = RecordStore();
    m_order.clear();
    m_visible.clear();
    m_cursor = -1;
    m_bof = m_eof = true;
    m_modified = false;
    m_editBackup = Record();
    m_filterExpression.reset();
    closeData();
    notifyStateChanged();
    notifyRecordsChanged();
    notifyDataChanged(nullptr);
    emit VisibleRecordsReset();
    emit AfterClose(this);
}

void TDataSet::closingRecords(RecordStore &)
{
}

void TDataSet::setData(const QVector<TFieldDef> &defs, RecordStore records)
{
    setFieldsFrom(defs);
    takeRecords(std::move(records));
}

void TDataSet::setDeferredData(const QVector<TFieldDef> &defs)
{
    // A filter has to see every record, so a filtered dataset reads its records now instead of
    // deferring them.
    if (m_filtered) {
        setData(defs, readDeferredRecords());
        return;
    }
    setFieldsFrom(defs);
    // The dataset opens with an empty store of the right field count, which readPendingRecords
    // replaces later.
    takeRecords(RecordStore(int(defs.size())));
    m_recordsPending = true;
}

RecordStore TDataSet::readDeferredRecords()
{
    return RecordStore(FieldCount());
}

void TDataSet::readPendingRecords()
{
    // A read that fails leaves the dataset open and empty, as an opening that read nothing.
    m_recordsPending = false;
    m_cursor = -1;
    m_bof = m_eof = true;
    takeRecords(readDeferredRecords());
    // Pending records exist only when unfiltered, and Close clears the filter expression, so this
    // copies m_order and sorts it by the index if there is one.
    rebuildVisible();
    m_cursor = m_visible.isEmpty() ? -1 : 0;
    m_eof = m_visible.isEmpty();
}

void TDataSet::resetRecords(RecordStore records)
{
    m_recordsPending = false;
    takeRecords(std::move(records));
    rebuildVisible();
    notifyRecordsChanged();
    emit VisibleRecordsReset();
    // The cursor goes to the first visible record with BOF set; an empty result also sets EOF.
    scrollTo(m_visible.isEmpty() ? -1 : 0, true, m_visible.isEmpty());
}

void TDataSet::takeRecords(RecordStore records)
{
    // The store must have one column per field. m_order restarts as 0..n-1, so a store of 3
    // records gives the order 0, 1, 2.
    Q_ASSERT(records.fieldCount() == m_fields->Count());
    m_records = std::move(records);
    m_order.resize(m_records.size());
    std::iota(m_order.begin(), m_order.end(), 0);
}

QVector<QVector<QVariant>> TDataSet::recordValues() const
{
    ensureRecords();
    QVector<QVector<QVariant>> values;
    values.reserve(m_order.size());
    for (const int record : m_order)
        values.append(m_records.values(record));
    return values;
}

TDataSet::Record TDataSet::recordAt(int record) const
{
    return Record{m_records.values(record), m_records.rowId(record)};
}

void TDataSet::storeRecord(int record, const Record &values)
{
    m_records.setValues(record, values.values);
    m_records.setRowId(record, values.rowId);
}

void TDataSet::setFieldsFrom(const QVector<TFieldDef> &defs)
{
    // Fields survive a reopen with the same definitions, keeping their labels and formats.
    if (defs == m_fieldDefs && m_fields->Count() == defs.size())
        return;
    m_fields->clear();
    // A new field set drops the index order built on the old fields; rebuildVisible builds it
    // again from m_indexFieldNames.
    m_indexOrder.reset();
    for (int i = 0; i < defs.size(); ++i) {
        const TFieldDef &def = defs.at(i);
        auto *field = new TField(this, i, def.Name, def.DataType, def.Size, m_fields);
        field->setRequired(def.Required);
        m_fields->add(field);
    }
    m_fieldDefs = defs;
}

void TDataSet::postRecord(Record &, const Record *) {}

void TDataSet::deleteRecord(const Record &) {}

QVariant TDataSet::recordIdentity(int) const
{
    return QVariant();
}

void TDataSet::refreshData()
{
    // By default a refresh reads the data again through openData.
    openData();
}

void TDataSet::closeData() {}

void TDataSet::applyFilter(const QString &text)
{
    // A blank text removes the filter. A wrong text throws from FilterExpression before the
    // assignment, so the old expression and m_visible stay.
    m_filterExpression = text.trimmed().isEmpty() ? nullptr : std::make_unique<FilterExpression>(text, *m_fields);
    rebuildVisible();
}

std::optional<DataError> TDataSet::reapplyFilter()
{
    try {
        applyFilter(m_filtered ? m_filter : QString());
        return std::nullopt;
    } catch (const DataError &error) {
        // The filter is turned off so every record shows, and the error goes back for the caller
        // to throw once it has finished.
        m_filtered = false;
        applyFilter(QString());
        return error;
    }
}

void TDataSet::rebuildVisible()
{
    if (!m_filterExpression) {
        m_visible = m_order;
    } else {
        m_visible.clear();
        for (const int record : std::as_const(m_order)) {
            if (m_filterExpression->matches(m_records, record))
                m_visible.append(record);
        }
    }
    // The index order is built lazily from the names, because a reopen can replace the fields it
    // refers to.
    if (!m_indexOrder && !m_indexFieldNames.trimmed().isEmpty()) {
        try {
            m_indexOrder = std::make_unique<IndexOrder>(m_indexFieldNames, *m_fields);
        } catch (const DataError &) {
            // Fields read again without an index field: the records stay in the order they were read.
            return;
        }
    }
    if (m_indexOrder)
        m_indexOrder->sort(m_visible, m_records);
}

void TDataSet::setIndexFieldNames(const QString &names)
{
    if (names == m_indexFieldNames)
        return;
    if (!Active()) {
        m_indexFieldNames = names;
        m_indexOrder.reset();
        return;
    }
    ensureRecords();
    if (!checkBrowseMode())
        return;
    // Built before anything changes, so names of unknown fields throw and leave the old index in
    // force.
    std::unique_ptr<IndexOrder> order = names.trimmed().isEmpty() ? nullptr : std::make_unique<IndexOrder>(names, *m_fields);
    m_indexFieldNames = names;
    m_indexOrder = std::move(order);
    // The current record is remembered by its record number and found again after the sort;
    // without one the cursor goes to the first record.
    const int current = m_cursor >= 0 ? m_visible.at(m_cursor) : -1;
    rebuildVisible();
    notifyRecordsChanged();
    const int position = current >= 0 ? int(m_visible.indexOf(current)) : (m_visible.isEmpty() ? -1 : 0);
    // The cursor follows the same record to its new position; BOF and EOF are set only when
    // nothing is visible.
    scrollTo(position, m_visible.isEmpty(), m_visible.isEmpty());
}

void TDataSet::setFilter(const QString &filter)
{
    if (filter == m_filter)
        return;
    // While inactive or unfiltered, the text is only stored and is parsed when the filter is next
    // applied.
    if (Active() && m_filtered) {
        ensureRecords();
        if (!checkBrowseMode())
            return;
        // A wrong text throws here and leaves the previous filter in force.
        applyFilter(filter);
        m_filter = filter;
        notifyRecordsChanged();
        emit VisibleRecordsReset();
        scrollTo(m_visible.isEmpty() ? -1 : 0, true, m_visible.isEmpty());
        return;
    }
    m_filter = filter;
}

void TDataSet::setFiltered(bool filtered)
{
    if (filtered == m_filtered)
        return;
    if (!Active()) {
        m_filtered = filtered;
        return;
    }
    ensureRecords();
    if (!checkBrowseMode())
        return;
    // Applied before m_filtered changes, so a wrong filter text throws and leaves the dataset
    // unfiltered as it was.
    applyFilter(filtered ? m_filter : QString());
    m_filtered = filtered;
    notifyRecordsChanged();
    emit VisibleRecordsReset();
    scrollTo(m_visible.isEmpty() ? -1 : 0, true, m_visible.isEmpty());
}

void TDataSet::moveTo(int position, bool bof, bool eof)
{
    // Staying on the same record only updates the flags, without DataChanged or AfterScroll.
    if (position == m_cursor) {
        m_bof = bof;
        m_eof = eof;
        return;
    }
    scrollTo(position, bof, eof);
}

void TDataSet::scrollTo(int position, bool bof, bool eof)
{
    m_cursor = position;
    m_bof = bof;
    m_eof = eof;
    notifyDataChanged(nullptr);
    emit AfterScroll(this);
}

void TDataSet::First()
{
    checkActive();
    ensureRecords();
    if (checkBrowseMode())
        moveTo(m_visible.isEmpty() ? -1 : 0, true, m_visible.isEmpty());
}

void TDataSet::Last()
{
    checkActive();
    ensureRecords();
    if (checkBrowseMode())
        moveTo(int(m_visible.size()) - 1, m_visible.isEmpty(), true);
}

void TDataSet::Next()
{
    MoveBy(1);
}

void TDataSet::Prior()
{
    MoveBy(-1);
}

int TDataSet::MoveBy(int distance)
{
    checkActive();
    ensureRecords();
    // checkBrowseMode posts a pending edit first; when the post is aborted nothing moves.
    if (distance == 0 || !checkBrowseMode())
        return 0;
    if (m_visible.isEmpty()) {
        m_bof = m_eof = true;
        return 0;
    }
    // Added in 64 bits so a large distance cannot overflow. At position 2 of 5 records, MoveBy(10)
    // wants 12, stops at 4, sets EOF and returns 2.
    const qint64 wanted = qint64(m_cursor) + distance;
    const int target = int(qBound<qint64>(0, wanted, m_visible.size() - 1));
    const int moved = target - m_cursor;
    moveTo(target, wanted < 0, wanted >= m_visible.size());
    return moved;
}

void TDataSet::setRecNo(int recNo)
{
    checkActive();
    ensureRecords();
    if (!m_visible.isEmpty() && checkBrowseMode())
        moveTo(qBound(0, recNo - 1, int(m_visible.size()) - 1), false, false);
}

void TDataSet::Edit()
{
    checkActive();
    ensureRecords();
    if (m_state == dsEdit || m_state == dsInsert)
        return;
    // Editing an empty dataset inserts a record instead.
    if (IsEmpty()) {
        Insert();
        return;
    }
    if (!fireBefore(&TDataSet::BeforeEdit))
        return;
    // A copy of the record's values lets Cancel restore them and Post hand them to postRecord as
    // the old values.
    m_editBackup = recordAt(currentRecord());
    m_modified = false;
    setState(dsEdit);
    emit AfterEdit(this);
}

void TDataSet::Insert()
{
    insertRecord(false);
}

void TDataSet::Append()
{
    insertRecord(true);
}

void TDataSet::insertRecord(bool append)
{
    checkActive();
    ensureRecords();
    if (!checkBrowseMode() || !fireBefore(&TDataSet::BeforeInsert))
        return;
    // An inserted record goes before the current one; it keeps that place when posted.
    const bool atEnd = append || m_cursor < 0;
    // Append, or a dataset with no current record, puts the new record at the end of both the
    // visible list and the read order; otherwise it goes before the current record in both.
    const int position = atEnd ? int(m_visible.size()) : m_cursor;
    const qsizetype place = atEnd ? m_order.size() : m_order.indexOf(m_visible.at(m_cursor));
    const int record = m_records.append();
    m_order.insert(place, record);
    m_visible.insert(position, record);
    m_cursor = position;
    m_bof = m_eof = false;
    setState(dsInsert);
    notifyRecordsChanged();
    // OnNewRecord handlers may set field values. An abort removes the record quietly; any other
    // exception removes it and propagates.
    try {
        emit OnNewRecord(this);
    } catch (const EAbort &) {
        discardInsert();
        return;
    } catch (...) {
        discardInsert();
        throw;
    }
    // Values set in OnNewRecord do not count as modifications.
    m_modified = false;
    notifyDataChanged(nullptr);
    emit AfterInsert(this);
    emit AfterScroll(this);
}

void TDataSet::discardInsert()
{
    removeRecordAt(m_cursor);
    // The cursor stays at the same position, now the next record, or moves back to the new last
    // one; it is -1 when none are left.
    m_cursor = qMin(m_cursor, int(m_visible.size()) - 1);
    m_bof = m_eof = m_visible.isEmpty();
    m_modified = false;
    setState(dsBrowse);
    notifyRecordsChanged();
}

void TDataSet::removeRecordAt(int position)
{
    // The record's values stay unused in m_records until the records are replaced.
    const int record = m_visible.at(position);
    m_visible.remove(position);
    m_order.removeOne(record);
}

void TDataSet::Post()
{
    checkActive();
    postChanges();
}

bool TDataSet::checkBrowseMode()
{
    // True when there is nothing to post or the post succeeded; false when BeforePost aborted, and
    // callers then stop.
    return m_state == dsBrowse || postChanges();
}

bool TDataSet::postChanges()
{
    if (m_state != dsEdit && m_state != dsInsert)
        return true;
    // UpdateRecord lets bound controls write their pending edits into the fields before the
    // checks.
    if (!ControlsDisabled())
        emit UpdateRecord();
    if (!fireBefore(&TDataSet::BeforePost))
        return false;
    for (TField *field : m_fields->list()) {
        // Required fields are checked after BeforePost, so its handlers can still fill them in.
        if (field->Required() && field->IsNull())
            throw DataError(QStringLiteral("El campo '%1' debe tener un valor").arg(field->DisplayLabel()));
    }
    const int recordIndex = currentRecord();
    const bool inserted = m_state == dsInsert;
    Record record = recordAt(recordIndex);
    // postRecord may change the record, and its changed copy is what is stored; an edit also
    // passes the values from before the edit.
    postRecord(record, inserted ? nullptr : &m_editBackup);
    storeRecord(recordIndex, record);
    const Record before = std::exchange(m_editBackup, Record());
    m_modified = false;
    setState(dsBrowse);
    bool shown = true;
    if (m_indexOrder) {
        // The posted record takes its place in the index's order, unless the filter now hides it.
        rebuildVisible();
        const int position = int(m_visible.indexOf(recordIndex));
        shown = position >= 0;
        notifyRecordsChanged();
        if (shown)
            scrollTo(position, false, false);
        else
            scrollTo(qMin(m_cursor, int(m_visible.size()) - 1), m_visible.isEmpty(), m_visible.isEmpty());
    } else if (m_filterExpression && !m_filterExpression->matches(m_records, recordIndex)) {
        // The posted record no longer passes the filter.
        shown = false;
        // Only the visible list loses the record; it stays in m_order, so clearing the filter
        // shows it again.
        m_visible.remove(m_cursor);
        notifyRecordsChanged();
        scrollTo(qMin(m_cursor, int(m_visible.size()) - 1), m_visible.isEmpty(), m_visible.isEmpty());
    } else {
        notifyDataChanged(nullptr);
    }
    // Listeners get the old values, or null for an insert, and the new values, or null when the
    // record is no longer shown.
    emit VisibleRecordChanged(inserted ? nullptr : &before.values, shown ? &record.values : nullptr);
    emit AfterPost(this);
    return true;
}

void TDataSet::Cancel()
{
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    if (!fireBefore(&TDataSet::BeforeCancel))
        return;
    const bool inserting = m_state == dsInsert;
    if (inserting) {
        // Cancelling an insert removes the new record; cancelling an edit writes the backed-up
        // values back.
        discardInsert();
    } else {
        storeRecord(currentRecord(), m_editBackup);
        m_editBackup = Record();
        m_modified = false;
        setState(dsBrowse);
    }
    notifyDataChanged(nullptr);
    emit AfterCancel(this);
    // Only a cancelled insert moves the cursor, so only it emits AfterScroll.
    if (inserting)
        emit AfterScroll(this);
}

void TDataSet::Delete()
{
    checkActive();
    // Deleting a record that is being inserted just cancels the insert.
    if (m_state == dsInsert) {
        Cancel();
        return;
    }
    if (IsEmpty())
        throw DataError(QStringLiteral("No se puede realizar esta operación en un conjunto de datos vacío"));
    if (!fireBefore(&TDataSet::BeforeDelete))
        return;
    const bool editing = m_state == dsEdit;
    // During an edit, the values from before the edit are the ones deleted, not the unposted
    // changes.
    const Record deleted = editing ? m_editBackup : recordAt(currentRecord());
    deleteRecord(deleted);
    removeRecordAt(m_cursor);
    m_editBackup = Record();
    m_modified = false;
    setState(dsBrowse);
    // Deleting the last visible record moves the cursor to the new last one with EOF set: with 3
    // records and the cursor at 2, the cursor goes to 1.
    const bool wasLast = m_cursor >= m_visible.size();
    m_cursor = qMin(m_cursor, int(m_visible.size()) - 1);
    m_bof = m_visible.isEmpty();
    m_eof = wasLast;
    notifyRecordsChanged();
    notifyDataChanged(nullptr);
    emit VisibleRecordChanged(&deleted.values, nullptr);
    emit AfterDelete(this);
    emit AfterScroll(this);
}

void TDataSet::Refresh()
{
    checkActive();
    // Records not read yet are read as they then are.
    if (m_recordsPending || !checkBrowseMode())
        return;
    // The current record is looked for again by recordIdentity after the refresh; an invalid
    // identity, which the base class always gives, falls back to the previous position.
    const QVariant identity = m_cursor >= 0 ? recordIdentity(currentRecord()) : QVariant();
    const int previous = m_cursor;
    refreshData();
    if (m_recordsPending) {
        // Read at once, so that the current record is found again among them.
        m_recordsPending = false;
        takeRecords(readDeferredRecords());
    }
    const std::optional<DataError> filterError = reapplyFilter();
    int position = -1;
    if (identity.isValid()) {
        for (int i = 0; i < m_visible.size() && position < 0; ++i) {
            if (recordIdentity(m_visible.at(i)) == identity)
                position = i;
        }
    }
    if (position < 0)
        position = qMin(qMax(previous, 0), int(m_visible.size()) - 1);
    m_cursor = position;
    m_bof = m_eof = m_visible.isEmpty();
    notifyRecordsChanged();
    notifyDataChanged(nullptr);
    emit VisibleRecordsReset();
    if (filterError)
        throw *filterError;
}

int TDataSet::FieldCount() const
{
    return m_fields->Count();
}

TField *TDataSet::FindField(const QString &name) const
{
    return m_fields->FindField(name);
}

TField *TDataSet::FieldByName(const QString &name) const
{
    return m_fields->FieldByName(name);
}

QVariant TDataSet::FieldValues(const QString &name) const
{
    return FieldByName(name)->Value();
}

void TDataSet::setFieldValues(const QString &name, const QVariant &value)
{
    FieldByName(name)->setValue(value);
}

QStringList TDataSet::GetFieldNames() const
{
    QStringList names;
    for (const TField *field : m_fields->list())
        names << field->FieldName();
    return names;
}

int TDataSet::findRecord(const QString &keyFields, const QVariant &keyValues, TLocateOptions options) const
{
    const QStringList names = splitNames(keyFields);
    QVariantList values;
    // A single field takes its value bare or as a list of one; several fields need a list of the
    // same length.
    if (names.size() == 1)
        values << (keyValues.typeId() == QMetaType::QVariantList && keyValues.toList().size() == 1 ? keyValues.toList().first()
                                                                                                 : keyValues);
    else
        values = keyValues.toList();
    if (names.isEmpty() || values.size() != names.size())
        throw DataError(QStringLiteral("El número de valores no corresponde a los campos '%1'").arg(keyFields));
    ensureRecords();

    const Qt::CaseSensitivity sensitivity = options.testFlag(loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const bool partial = options.testFlag(loPartialKey);
    QList<const TField *> fields;
    QVariantList keys;
    for (int i = 0; i < names.size(); ++i) {
        const TField *field = FieldByName(names.at(i));
        fields << field;
        // Each key is converted once to the field's type before the scan, and further to text for
        // partial matches and text fields.
        if (FieldValue::isNull(values.at(i)))
            keys << QVariant();
        else if (partial || FieldValue::isText(field->DataType()))
            keys << FieldValue::toText(field->DataType(), FieldValue::fromVariant(field->DataType(), values.at(i)));
        else
            keys << FieldValue::fromVariant(field->DataType(), values.at(i));
    }

    for (int position = 0; position < m_visible.size(); ++position) {
        const int record = m_visible.at(position);
        bool all = true;
        for (int i = 0; i < fields.size() && all; ++i) {
            const StoredValue stored = m_records.value(record, fields.at(i)->Index());
            const QVariant &key = keys.at(i);
            // A null key matches only a null value, and a null value matches only a null key.
            if (FieldValue::isNull(key) || stored.isNull()) {
                all = FieldValue::isNull(key) && stored.isNull();
            } else if (partial || FieldValue::isText(fields.at(i)->DataType())) {
                // A stored text is compared where it is kept; other values by their text.
                const TFieldType type = fields.at(i)->DataType();
                // Date fields go through FieldValue::toText even when stored as text, as their
                // keys did.
                const bool inPlace = stored.isText() && !FieldValue::isDate(type);
                const QString converted = inPlace ? QString() : FieldValue::toText(type, stored);
                const QAnyStringView text = inPlace ? stored.textView() : QAnyStringView(converted);
                const QString wanted = key.toString();
                // A partial key matches the start of the text: "Ma" finds "María" but not "Amado".
                all = partial ? text.toString().startsWith(wanted, sensitivity)
                              : QAnyStringView::compare(text, wanted, sensitivity) == 0;
            } else {
                all = FieldValue::compare(stored, key) == 0;
            }
        }
        if (all)
            return position;
    }
    return -1;
}

bool TDataSet::Locate(const QString &keyFields, const QVariant &keyValues, TLocateOptions options)
{
    checkActive();
    if (!checkBrowseMode())
        return false;
    const int position = findRecord(keyFields, keyValues, options);
    if (position < 0)
        return false;
    moveTo(position, false, false);
    return true;
}

QVariant TDataSet::Lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields)
{
    checkActive();
    // Unlike Locate, this does not post a pending edit or move the cursor; it matches exactly over
    // the visible records.
    const int position = findRecord(keyFields, keyValues, {});
    if (position < 0)
        return QVariant();
    const int record = m_visible.at(position);
    QVariantList results;
    for (const QString &name : splitNames(resultFields)) {
        const TField *field = FieldByName(name);
        results << FieldValue::toVariant(field->DataType(), m_records.value(record, field->Index()));
    }
    // One result field gives its value alone; several give a list in the order named.
    return results.size() == 1 ? results.first() : QVariant(results);
}

void TDataSet::DisableControls()
{
    ++m_disableCount;
}

void TDataSet::EnableControls()
{
    // Surplus EnableControls calls are ignored; only the call that brings the count back to zero
    // sends the held notifications.
    if (m_disableCount == 0 || --m_disableCount > 0)
        return;
    if (std::exchange(m_pendingRecords, false))
        emit RecordsChanged();
    if (std::exchange(m_pendingState, false))
        emit StateChanged();
    // DataChanged is always sent here, since data changes are not recorded while disabled.
    emit DataChanged(nullptr);
}

StoredValue TDataSet::storedValue(int fieldIndex) const
{
    ensureRecords();
    return storedValueAt(m_cursor, fieldIndex);
}

StoredValue TDataSet::storedValueAt(int row, int fieldIndex) const
{
    ensureRecords();
    // Rows are positions in m_visible; an out-of-range row or field gives a Null value.
    if (row < 0 || row >= m_visible.size() || fieldIndex < 0 || fieldIndex >= m_records.fieldCount())
        return StoredValue();
    return m_records.value(m_visible.at(row), fieldIndex);
}

void TDataSet::setStoredValue(TField *field, const QVariant &value)
{
    if (m_state != dsEdit && m_state != dsInsert)
        throw DataError(QStringLiteral("El conjunto de datos no está en modo de edición o inserción"));
    if (field->ReadOnly())
        throw DataError(QStringLiteral("El campo '%1' no se puede modificar").arg(field->DisplayLabel()));
    // The value is written into the current record in place; during an edit, Cancel restores the
    // values that Edit backed up.
    m_records.set(currentRecord(), field->Index(), value);
    m_modified = true;
    notifyDataChanged(field);
}

void TDataSet::setState(TDataSetState state)
{
    // Setting the same state sends no StateChanged.
    if (state == m_state)
        return;
    m_state = state;
    notifyStateChanged();
}

void TDataSet::notifyDataChanged(TField *field)
{
    if (!ControlsDisabled())
        emit DataChanged(field);
}

void TDataSet::notifyStateChanged()
{
    if (ControlsDisabled())
        m_pendingState = true;
    else
        emit StateChanged();
}

void TDataSet::notifyRecordsChanged()
{
    if (ControlsDisabled())
        m_pendingRecords = true;
    else
        emit RecordsChanged();
}

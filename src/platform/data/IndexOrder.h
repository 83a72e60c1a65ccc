#pragma once

#include <QString>
#include <QVector>

class RecordStore;
class TFields;

// The order of a dataset's index field names: fields separated by ';', each optionally followed by ':'
// and option letters, "A" ascending (the default), "D" descending, "N" without regard to case (texts
// always compare so here). Values compare by their kind: numbers and Booleans as numbers, texts without
// regard to case or accents, dates by their ISO text; nulls come first. Records of equal keys keep their
// order.
class IndexOrder {
public:
    IndexOrder(const QString &indexFieldNames, const TFields &fields);   // throws DataError

    // Sorts record numbers by the records' values.
    void sort(QVector<int> &records, const RecordStore &store) const;

private:
    struct Key {
        int field;
        bool descending;
        bool numeric;
    };
    QVector<Key> m_keys;
};

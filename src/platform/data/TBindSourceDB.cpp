/*
 * Forwards each DataChange signal to OnDataChange whenever a handler is set.
 */
#include "TBindSourceDB.h"

TBindSourceDB::TBindSourceDB(QObject *parent) : TDataSource(parent)
{
    connect(this, &TDataSource::DataChange, this, [this](TField *field) {
        if (OnDataChange)
            OnDataChange(this, field);
    });
}

#pragma once

#include "TDataSource.h"

class TField;
class TFieldLink;

// What every data-aware control offers through its field link: the data source and the field it is
// bound to. A control makes its link and hands it over.
class TDataControl {
public:
    TDataSource *DataSource() const;
    void setDataSource(TDataSource *dataSource);
    QString DataField() const;
    void setDataField(const QString &dataField);
    TField *Field() const;   // nullptr when unbound or the dataset is closed

protected:
    explicit TDataControl(TFieldLink *link) : m_link(link) {}
    ~TDataControl() = default;
    TFieldLink *link() const { return m_link; }

private:
    TFieldLink *m_link;
};

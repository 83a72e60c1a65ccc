#pragma once

#include "TwwDropDownEdit.h"

#include <QPointer>

class QTableView;
class TDataSetModel;

// A data edit whose drop-down shows the records of a lookup dataset (LookupSource); picking one puts its
// LookupField value into the edit.
class TwwLookupComboEdit : public TwwDropDownEdit {
    Q_OBJECT
    Q_PROPERTY(QString LookupField READ LookupField WRITE setLookupField)
public:
    explicit TwwLookupComboEdit(QWidget *parent = nullptr);

    TDataSource *LookupSource() const { return m_lookupSource; }
    void setLookupSource(TDataSource *source) { m_lookupSource = source; }
    QString LookupField() const { return m_lookupField; }
    void setLookupField(const QString &field) { m_lookupField = field; }

protected:
    bool prepareDropDown() override;

private:
    TwwLookupComboEdit(QTableView *view, QWidget *parent);
    void pick(const QModelIndex &index);

    QPointer<TDataSource> m_lookupSource;
    QString m_lookupField;
    QTableView *m_view;
    TDataSetModel *m_model;
};

#pragma once

#include "TwwDropDownEdit.h"

#include <QList>
#include <QPointer>

class QTableView;
class TDataSetModel;

// A column of a lookup combo's drop-down: a field of the lookup dataset, its title and width in pixels.
struct TwwLookupColumn {
    QString FieldName;
    QString Title;
    int Width = 0;
    bool Visible = true;
};

// A data edit whose drop-down shows the records of a lookup dataset (LookupSource); picking one stores
// its LookupField value. With display columns, the drop-down shows those, and the edit shows the first
// visible one's value of the record whose LookupField holds the stored value (the value itself when no
// record does); a typed text that names a record's shown value stores that record's LookupField value.
class TwwLookupComboEdit : public TwwDropDownEdit {
    Q_OBJECT
    Q_PROPERTY(QString LookupField READ LookupField WRITE setLookupField)
public:
    explicit TwwLookupComboEdit(QWidget *parent = nullptr);

    TDataSource *LookupSource() const { return m_lookupSource; }
    void setLookupSource(TDataSource *source) { m_lookupSource = source; }
    QString LookupField() const { return m_lookupField; }
    void setLookupField(const QString &field) { m_lookupField = field; }
    QList<TwwLookupColumn> DisplayColumns() const { return m_columns; }
    void setDisplayColumns(const QList<TwwLookupColumn> &columns) { m_columns = columns; }

protected:
    bool prepareDropDown() override;
    void writeField(TField *field) override;
    QString shownText(const TField *field) const override;

private:
    TwwLookupComboEdit(QTableView *view, QWidget *parent);
    void pick(const QModelIndex &index);
    QString displayField() const;
    // The value of resultField in the lookup record whose keyField holds key; null when none does.
    QVariant lookup(const QString &keyField, const QString &key, const QString &resultField) const;

    QPointer<TDataSource> m_lookupSource;
    QString m_lookupField;
    QList<TwwLookupColumn> m_columns;
    QTableView *m_view;
    TDataSetModel *m_model;
};

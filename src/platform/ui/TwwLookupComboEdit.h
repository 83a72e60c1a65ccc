#pragma once

#include "TwwDropDownEdit.h"

#include <QList>
#include <QPointer>

#include <functional>

class QTableView;
class TDataSetModel;

// A data edit whose drop-down shows the records of a lookup dataset (LookupSource); picking one puts its
// LookupField value into the bound field. With drop-down columns the list shows only those whose width
// is not -1, under their titles when any has one, and the edit shows ShownField (the first of them) of the
// record whose LookupField holds the field's value. OnBeforeDropDown runs before the list opens.
class TwwLookupComboEdit : public TwwDropDownEdit {
    Q_OBJECT
    Q_PROPERTY(QString LookupField READ LookupField WRITE setLookupField)
public:
    struct DropDownColumn {
        QString FieldName;
        int Width = 0;   // -1: hidden
        QString Title;
    };

    explicit TwwLookupComboEdit(QWidget *parent = nullptr);

    TDataSource *LookupSource() const { return m_lookupSource; }
    void setLookupSource(TDataSource *source) { m_lookupSource = source; }
    QString LookupField() const { return m_lookupField; }
    void setLookupField(const QString &field) { m_lookupField = field; }
    QList<DropDownColumn> DropDownColumns() const { return m_columns; }
    void setDropDownColumns(const QList<DropDownColumn> &columns) { m_columns = columns; }
    QString ShownField() const;

    std::function<void(QObject *Sender)> OnBeforeDropDown;

protected:
    bool prepareDropDown() override;
    QString fieldText(const TField *field, bool editing) const override;
    void writeField(TField *field) override;

private:
    TwwLookupComboEdit(QTableView *view, QWidget *parent);
    void pick(const QModelIndex &index);
    TDataSet *lookupDataSet() const;
    // The value of field `to` in the first lookup record whose field `from` shows text; empty when none.
    QString lookUp(const QString &from, const QString &text, const QString &to) const;

    QPointer<TDataSource> m_lookupSource;
    QString m_lookupField;
    QList<DropDownColumn> m_columns;
    QTableView *m_view;
    TDataSetModel *m_model;
};

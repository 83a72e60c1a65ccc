#pragma once

#include "TwwLookupComboEdit.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

class QWidget;
class TDataSource;

// One item of a record view panel: a bound field shown with a caption and a control of the chosen type,
// or a line break that only separates groups and shows nothing.
class TwwRecordViewItem : public QObject {
    Q_OBJECT
public:
    enum TItemType { itBound, itLineBreak };
    Q_ENUM(TItemType)
    enum TControlType { ctDefault, ctCheckBox, ctCombo, ctDateTime, ctLookupCombo };
    Q_ENUM(TControlType)

    explicit TwwRecordViewItem(QObject *parent = nullptr) : QObject(parent) {}

    TItemType ItemType = itBound;
    bool Visible = true;
    QString FieldName;
    QString Caption;
    TControlType ControlType = ctDefault;
    QStringList PickList;                    // ctCombo: the entries to pick from
    QString LookupField;                     // ctLookupCombo
    QPointer<TDataSource> LookupSource;      // ctLookupCombo
    QList<TwwLookupComboEdit::DropDownColumn> DropDownColumns;   // ctLookupCombo

    // The control the panel built for the item; nullptr before a rebuild and for line breaks.
    QWidget *Control() const { return m_control; }

private:
    friend class TwwRecordViewPanel;
    QPointer<QWidget> m_control;
};

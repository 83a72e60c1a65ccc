/*
 * Builds one caption and one data control per visible bound item in a two-column grid, binding
 * each control to the panel's data source and the item's field. createControl picks the control
 * type, letting the field's data type decide for ctDefault. RebuildControls deletes the widgets it
 * built before, stores each new control on its item and sets the tab order. AddItem only records
 * the item, so its control appears after the next rebuild.
 */
#include "TwwRecordViewPanel.h"

#include "FieldType.h"
#include "TDataSet.h"
#include "TDataSource.h"
#include "TField.h"
#include "TwwCalendarEdit.h"
#include "TwwCheckbox.h"
#include "TwwComboEdit.h"
#include "TwwEdit.h"
#include "TwwLookupComboEdit.h"
#include "TwwRecordViewItem.h"

#include <QGridLayout>
#include <QLabel>

TwwRecordViewPanel::TwwRecordViewPanel(QWidget *parent) : QWidget(parent), m_grid(new QGridLayout(this))
{
    // Column 1 holds the controls and takes all spare width, while the captions keep their natural
    // size.
    m_grid->setColumnStretch(1, 1);
    m_grid->setHorizontalSpacing(10);
    m_grid->setVerticalSpacing(8);
    m_grid->setContentsMargins(12, 8, 12, 8);
}

void TwwRecordViewPanel::AddItem(TwwRecordViewItem *item)
{
    // Parenting the item to the panel ties the item's lifetime to the panel.
    item->setParent(this);
    m_items.append(item);
}

QWidget *TwwRecordViewPanel::createControl(TwwRecordViewItem *item)
{
    const TDataSet *dataSet = m_dataSource ? m_dataSource->DataSet() : nullptr;
    // Without an active dataset the field is null, so ctDefault ends as a read-only edit while the
    // other types are still built.
    const TField *field = dataSet && dataSet->Active() ? dataSet->FindField(item->FieldName) : nullptr;
    TwwRecordViewItem::TControlType type = item->ControlType;
    // Only ctDefault is refined: ftBoolean becomes a check box, ftDate or ftDateTime a calendar
    // edit, and any other type stays a plain edit.
    if (type == TwwRecordViewItem::ctDefault && field) {
        if (field->DataType() == TFieldType::ftBoolean)
            type = TwwRecordViewItem::ctCheckBox;
        else if (field->DataType() == TFieldType::ftDate || field->DataType() == TFieldType::ftDateTime)
            type = TwwRecordViewItem::ctDateTime;
    }
    // A generic lambda, so each control class's own setDataSource and setDataField are called; it
    // returns the control with its own type for further setup.
    const auto bind = [&](auto *control) {
        control->setDataSource(m_dataSource);
        control->setDataField(item->FieldName);
        return control;
    };
    switch (type) {
    case TwwRecordViewItem::ctCheckBox:
        return bind(new TwwCheckbox(this));
    case TwwRecordViewItem::ctDateTime:
        return bind(new TwwCalendarEdit(this));
    case TwwRecordViewItem::ctCombo: {
        auto *combo = new TwwComboEdit(this);
        combo->setItems(item->PickList);
        // The value comes from the list only.
        combo->setReadOnly(true);
        return bind(combo);
    }
    case TwwRecordViewItem::ctLookupCombo: {
        auto *lookup = new TwwLookupComboEdit(this);
        lookup->setLookupField(item->LookupField);
        lookup->setLookupSource(item->LookupSource);
        lookup->setDropDownColumns(item->DropDownColumns);
        return bind(lookup);
    }
    case TwwRecordViewItem::ctDefault:
        break;
    }
    auto *edit = bind(new TwwEdit(this));
    edit->setReadOnly(!field);
    return edit;
}

void TwwRecordViewPanel::RebuildControls()
{
    // QPointer skips widgets already deleted elsewhere; deleting a widget also takes it out of the
    // grid layout.
    for (const QPointer<QWidget> &widget : std::as_const(m_built))
        delete widget.data();
    m_built.clear();
    int row = 0;
    for (TwwRecordViewItem *item : std::as_const(m_items)) {
        // Cleared first so hidden items and line breaks report no control.
        item->m_control = nullptr;
        // Line breaks and hidden items take no grid row, so the rows stay contiguous.
        if (item->ItemType == TwwRecordViewItem::itLineBreak || !item->Visible)
            continue;
        auto *caption = new QLabel(item->Caption, this);
        QWidget *control = createControl(item);
        // The buddy lets a mnemonic in the caption move focus to the control.
        caption->setBuddy(control);
        m_grid->addWidget(caption, row, 0);
        m_grid->addWidget(control, row, 1);
        item->m_control = control;
        m_built << caption << control;
        ++row;
    }
    // The stretch in the row below the last item keeps the items packed at the top.
    m_grid->setRowStretch(row, 1);
    // Tab follows the items' order.
    QWidget *previous = nullptr;
    // This second pass runs once every control exists; items without a control are skipped, and
    // each control is chained after the one before it.
    for (TwwRecordViewItem *item : std::as_const(m_items)) {
        if (QWidget *control = item->Control()) {
            if (previous)
                setTabOrder(previous, control);
            previous = control;
        }
    }
}

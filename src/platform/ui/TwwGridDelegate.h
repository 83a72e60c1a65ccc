#pragma once

#include <QStyledItemDelegate>

class TwwGridModel;

// The cell editors of a TwwDataGrid, by the column's control type: a combo of the column's pick list, a
// combo of the rows of its lookup control, a date edit, or a line edit holding the field's text.
class TwwGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TwwGridDelegate(TwwGridModel *model, QObject *parent);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    TwwGridModel *m_model;
};

#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QGridLayout;
class TDataSource;
class TwwRecordViewItem;

// A panel that shows one record of a data source as a column of captions and data controls, one per
// item. The default control follows the field's kind: check box for Booleans, calendar edit for dates,
// data edit otherwise (read-only when the field does not exist).
class TwwRecordViewPanel : public QWidget {
    Q_OBJECT
public:
    explicit TwwRecordViewPanel(QWidget *parent = nullptr);

    TDataSource *DataSource() const { return m_dataSource; }
    void setDataSource(TDataSource *dataSource) { m_dataSource = dataSource; }

    QList<TwwRecordViewItem *> Items() const { return m_items; }
    // The panel takes the item.
    void AddItem(TwwRecordViewItem *item);
    // Builds the controls of the items anew.
    void RebuildControls();

private:
    QWidget *createControl(TwwRecordViewItem *item);

    QPointer<TDataSource> m_dataSource;
    QList<TwwRecordViewItem *> m_items;
    QGridLayout *m_grid;
    QList<QPointer<QWidget>> m_built;
};

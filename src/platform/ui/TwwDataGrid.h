#pragma once

#include "TDataSource.h"
#include "TKeyDownSource.h"
#include "TwwColumn.h"

#include <QPointer>
#include <QTableView>

class TDataSet;
class TDataSetModel;
class TwwGridModel;

// A read-only data grid over a data source's dataset; its selected row is the dataset's current record
// and follows it. Without columns of its own the grid shows one column per field of the open dataset;
// adding a column replaces those. The user may resize and reorder columns: Columns follow the order
// shown. OnKeyDown sees every key press first.
class TwwDataGrid : public QTableView, public TKeyDownSource {
    Q_OBJECT
    Q_PROPERTY(TDataSource *DataSource READ DataSource WRITE setDataSource)
public:
    explicit TwwDataGrid(QWidget *parent = nullptr);

    TDataSource *DataSource() const { return m_dataSource; }
    void setDataSource(TDataSource *dataSource);
    TDataSet *DataSet() const;

    int ColumnCount() const;
    TwwColumn *Columns(int index) const;                         // nullptr when out of range
    TwwColumn *ColumnByFieldName(const QString &fieldName) const;   // without regard to case; nullptr when none
    int ColumnIndex(const TwwColumn *column) const;                 // -1 when not a column of this grid
    TwwColumn *AddColumn(const QString &fieldName, const QString &title = QString());
    void MoveColumn(int from, int to);
    void ClearColumns();
    TwwColumn *SelectedColumn() const;   // the column of the current cell; nullptr without one
    // Bracket several column changes: the grid is rebuilt once, at the end.
    void BeginUpdate();
    void EndUpdate();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void dataSetChanged();
    void addDefaultColumns();
    TwwColumn *makeColumn(const QString &fieldName, const QString &title);
    void columnChanged(TwwColumn *column);
    void applyColumns();
    void showCurrentRecord();
    void currentRowChanged(const QModelIndex &current);

    QPointer<TDataSource> m_dataSource;
    TDataSetModel *m_source;
    TwwGridModel *m_model;
    bool m_defaultColumns = false;   // the columns are the dataset's fields, made by the grid
    bool m_syncing = false;
};

#pragma once

#include "GridExportWriter.h"
#include "TDataSource.h"
#include "TKeyDownSource.h"
#include "TwwColumn.h"
#include "TwwCustomDrawCellAttributes.h"

#include <QPointer>
#include <QTableView>

#include <functional>

class TDataSet;
class TDataSetModel;
class TwwGridModel;
class TwwGridTitles;

// A cell of a grid: X its column, Y its row counted from the title row (0); -1 where there is none.
struct TGridCoord {
    int X = -1;
    int Y = -1;
};

// A data grid over a data source's dataset; its selected row is the dataset's current record and
// follows it. Without columns of its own the grid shows one column per field of the open dataset;
// adding a column replaces those. The user may resize and reorder columns: Columns follow the order
// shown. With dgEditing the user edits cells (the record goes into edit state; moving to another row
// posts it); the key options add Enter to the next cell, Insert, Ctrl+Delete and appending below the
// last row. OnKeyDown sees every key press first; OnCustomDrawCell may change a data cell's text and
// colour; the footer (dgShowFooter) shows each column's FooterValue. OnMouseMove and OnMouseUp see the
// mouse over the titles and the rows (points in the grid's coordinates); OnCustomAfterDrawCell may draw
// over a title cell once it is drawn. The grid keeps a sort field and direction for its users, and
// writes what it shows to files (ExportToFile).
class TwwDataGrid : public QTableView, public TKeyDownSource {
    Q_OBJECT
    Q_PROPERTY(TDataSource *DataSource READ DataSource WRITE setDataSource)
    Q_PROPERTY(TwwDBGridOptions Options READ Options WRITE setOptions)
    Q_PROPERTY(TwwDBGridKeyOptions KeyOptions READ KeyOptions WRITE setKeyOptions)
    Q_PROPERTY(int FooterHeight READ FooterHeight WRITE setFooterHeight)
    Q_PROPERTY(QColor FooterFontColor READ FooterFontColor WRITE setFooterFontColor)
    Q_PROPERTY(QString HelpKeyword READ HelpKeyword WRITE setHelpKeyword)
    Q_PROPERTY(QString Hint READ Hint WRITE setHint)
    Q_PROPERTY(int Tag READ Tag WRITE setTag)
    Q_PROPERTY(QString SortFieldName READ SortFieldName WRITE setSortFieldName)
    Q_PROPERTY(bool SortDescending READ SortDescending WRITE setSortDescending)
public:
    enum TwwDBGridOption {
        dgEditing = 0x1, dgTitles = 0x2, dgColumnResize = 0x4, dgColumnReorder = 0x8, dgTabs = 0x10,
        dgAlwaysShowSelection = 0x20, dgCancelOnExit = 0x40, dgWordWrap = 0x80, dgHideDataRowsWhenEmpty = 0x100,
        dgRowSelect = 0x200, dgConfirmDelete = 0x400, dgShowFooter = 0x800, dgRowResize = 0x1000
    };
    Q_DECLARE_FLAGS(TwwDBGridOptions, TwwDBGridOption)
    Q_FLAG(TwwDBGridOptions)
    enum TwwDBGridKeyOption { dgEnterToTab = 0x1, dgAllowDelete = 0x2, dgAllowInsert = 0x4, dgAllowAppend = 0x8 };
    Q_DECLARE_FLAGS(TwwDBGridKeyOptions, TwwDBGridKeyOption)
    Q_FLAG(TwwDBGridKeyOptions)

    explicit TwwDataGrid(QWidget *parent = nullptr);

    TDataSource *DataSource() const { return m_dataSource; }
    void setDataSource(TDataSource *dataSource);
    TDataSet *DataSet() const;

    TwwDBGridOptions Options() const { return m_options; }
    void setOptions(TwwDBGridOptions options);
    TwwDBGridKeyOptions KeyOptions() const { return m_keyOptions; }
    void setKeyOptions(TwwDBGridKeyOptions options) { m_keyOptions = options; }
    int FooterHeight() const { return m_footerHeight; }
    void setFooterHeight(int height);
    QColor FooterFontColor() const { return m_footerFontColor; }
    void setFooterFontColor(const QColor &color);
    // Free texts for the grid's users (the field a grid stands for, a template).
    QString HelpKeyword() const { return m_helpKeyword; }
    void setHelpKeyword(const QString &text) { m_helpKeyword = text; }
    QString Hint() const { return m_hint; }
    void setHint(const QString &text) { m_hint = text; }
    int Tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    // The field the grid's rows are sorted by and the direction, as its user set them; the titles are
    // drawn again when they change.
    QString SortFieldName() const { return m_sortFieldName; }
    void setSortFieldName(const QString &fieldName);
    bool SortDescending() const { return m_sortDescending; }
    void setSortDescending(bool descending);

    int ColumnCount() const;
    TwwColumn *Columns(int index) const;                         // nullptr when out of range
    TwwColumn *ColumnByFieldName(const QString &fieldName) const;   // without regard to case; nullptr when none
    int ColumnIndex(const TwwColumn *column) const;                 // -1 when not a column of this grid
    TwwColumn *AddColumn(const QString &fieldName, const QString &title = QString());
    void MoveColumn(int from, int to);
    void ClearColumns();
    // Makes the columns shown for the dataset's fields columns of the grid's own.
    void KeepFieldColumns();
    TwwColumn *SelectedColumn() const;   // the column of the current cell; nullptr without one
    // Bracket several column changes: the grid is rebuilt once, at the end.
    void BeginUpdate();
    void EndUpdate();
    TGridCoord MouseCoord(const QPoint &point) const;

    // Writes the visible columns, in their order and under their titles, of every row the grid shows, as
    // it shows them (numbers also as numbers), replacing the file; throws DataError when it cannot.
    void ExportToFile(GridExportWriter::Format format, const QString &fileName);

    std::function<void(QObject *Sender, TwwCustomDrawCellAttributes &CellAttributes)> OnCustomDrawCell;
    // A title cell was drawn: CellAttributes has its Column, Canvas and Rect.
    std::function<void(QObject *Sender, TwwCustomDrawCellAttributes &CellAttributes)> OnCustomAfterDrawCell;
    std::function<void(QObject *Sender, Qt::MouseButtons Buttons, const QPoint &Point)> OnMouseMove;
    std::function<void(QObject *Sender, Qt::MouseButton Button, const QPoint &Point)> OnMouseUp;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void updateGeometries() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void dataSetChanged();
    void addDefaultColumns();
    TwwColumn *makeColumn(const QString &fieldName, const QString &title);
    void columnChanged(TwwColumn *column);
    void applyColumns();
    void showCurrentRecord();
    void currentRowChanged(const QModelIndex &current);
    bool writeCell(const QModelIndex &index, const QVariant &value, int role);
    bool handleEditingKey(QKeyEvent *event);
    // Runs a dataset operation; a refusal is shown and the grid follows the dataset again.
    bool tryDataSet(const std::function<void(TDataSet *)> &operation);
    void paintFooter(QWidget *footer);
    void drawTitle(QPainter *painter, const QRect &rect, int column);

    QPointer<TDataSource> m_dataSource;
    TDataSetModel *m_source;
    TwwGridModel *m_model;
    TwwGridTitles *m_titles;
    QWidget *m_footer;
    bool m_defaultColumns = false;   // the columns are the dataset's fields, made by the grid
    bool m_syncing = false;
    bool m_placingFooter = false;
    TwwDBGridOptions m_options;
    TwwDBGridKeyOptions m_keyOptions;
    int m_footerHeight = 30;
    QColor m_footerFontColor;
    QString m_helpKeyword;
    QString m_hint;
    int m_tag = 0;
    QString m_sortFieldName;
    bool m_sortDescending = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TwwDataGrid::TwwDBGridOptions)
Q_DECLARE_OPERATORS_FOR_FLAGS(TwwDataGrid::TwwDBGridKeyOptions)

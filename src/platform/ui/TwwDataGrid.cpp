/*
 * Shows a dataset through a TDataSetModel wrapped by a TwwGridModel whose columns are TwwColumn
 * objects, and adds a painted footer, custom-draw hooks and key commands on the dataset. The
 * dataset's current record and the view's current row follow each other, and m_syncing stops each
 * direction from echoing back. The columns hold width, visibility and order: header moves and
 * resizes are written into them, and their changed signal reapplies them to the view. Cell edits
 * reach the dataset through writeCell, which shows data errors in a message box.
 */
#include "TwwDataGrid.h"

#include "DataError.h"
#include "FieldValue.h"
#include "TDataSet.h"
#include "TDataSetModel.h"
#include "TDataSource.h"
#include "TField.h"
#include "TFields.h"
#include "TMessageBox.h"
#include "TwwGridDelegate.h"
#include "TwwGridModel.h"
#include "TwwGridTitles.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSaveFile>
#include <QScrollBar>

namespace {
// The strip below the rows that shows the columns' footer texts.
class GridFooter : public QWidget {
public:
    GridFooter(QWidget *parent, std::function<void(QWidget *)> paint) : QWidget(parent), m_paint(std::move(paint)) {}

protected:
    // Painting is handed to the grid, which knows the columns' positions and footer texts.
    void paintEvent(QPaintEvent *) override { m_paint(this); }

private:
    std::function<void(QWidget *)> m_paint;
};

// Width in pixels of the row indicator column, which shows only with dgRowResize.
constexpr int RowIndicatorWidth = 12;

// A new grid starts without editing, the footer, row resizing or cancel-on-exit.
constexpr TwwDataGrid::TwwDBGridOptions DefaultOptions =
    TwwDataGrid::dgTitles | TwwDataGrid::dgColumnResize | TwwDataGrid::dgColumnReorder | TwwDataGrid::dgRowSelect
    | TwwDataGrid::dgAlwaysShowSelection | TwwDataGrid::dgConfirmDelete | TwwDataGrid::dgWordWrap | TwwDataGrid::dgTabs;
}

TwwDataGrid::TwwDataGrid(QWidget *parent)
    : QTableView(parent), m_source(new TDataSetModel(this)), m_model(new TwwGridModel(m_source, this)),
      m_titles(new TwwGridTitles(this)), m_footer(new GridFooter(this, [this](QWidget *footer) { paintFooter(footer); }))
{
    setHorizontalHeader(m_titles);
    m_titles->setAfterDraw([this](QPainter *painter, const QRect &rect, int column) { drawTitle(painter, rect, column); });
    // Both the cell area and the titles send mouse moves, including moves with no button held, and
    // releases to eventFilter.
    for (QWidget *surface : {viewport(), m_titles->viewport()}) {
        surface->setMouseTracking(true);
        surface->installEventFilter(this);
    }
    setModel(m_model);
    setItemDelegate(new TwwGridDelegate(m_model, this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The indicator column at the left, where a row's lower edge is dragged to resize it.
    verticalHeader()->setFixedWidth(RowIndicatorWidth);
    verticalHeader()->hide();
    horizontalHeader()->setHighlightSections(false);
    // The model hands each cell's attributes here so OnCustomDrawCell can change them; with no
    // handler they stay as they are.
    m_model->setCellHook([this](TwwCustomDrawCellAttributes &attributes) {
        if (OnCustomDrawCell)
            OnCustomDrawCell(this, attributes);
    });
    // Edits made in the view go to the dataset through writeCell.
    m_model->setWriter([this](const QModelIndex &index, const QVariant &value, int role) {
        return writeCell(index, value, role);
    });
    m_footer->hide();
    setOptions(DefaultOptions);
    // After a reset, the column settings are reapplied to the view and the current record is
    // selected again.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        applyColumns();
        showCurrentRecord();
    });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        // A hidden section reports size 0, which is not stored, so the column keeps its width
        // while hidden.
        if (TwwColumn *column = Columns(logical); column && size > 0)
            column->setWidth(size);
        m_footer->update();
    });
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, [this](int, int from, int to) {
        // The header goes back to the model's order, and the columns take the order the user made.
        QHeaderView *header = horizontalHeader();
        // Blocked so that the reverse move does not re-enter this handler.
        const QSignalBlocker blocker(header);
        header->moveSection(to, from);
        MoveColumn(from, to);
    });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, qOverload<>(&QWidget::update));
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TwwDataGrid::currentRowChanged);
}

void TwwDataGrid::setOptions(TwwDBGridOptions options)
{
    m_options = options;
    m_model->setEditable(options.testFlag(dgEditing));
    // With dgEditing, a cell opens on a double-click, on the platform's edit key, or on any typed
    // key.
    setEditTriggers(options.testFlag(dgEditing) ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                                      | QAbstractItemView::AnyKeyPressed
                                                : QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(options.testFlag(dgRowSelect) ? QAbstractItemView::SelectRows
                                                       : QAbstractItemView::SelectItems);
    horizontalHeader()->setVisible(options.testFlag(dgTitles));
    horizontalHeader()->setSectionResizeMode(options.testFlag(dgColumnResize) ? QHeaderView::Interactive
                                                                              : QHeaderView::Fixed);
    horizontalHeader()->setSectionsMovable(options.testFlag(dgColumnReorder));
    verticalHeader()->setVisible(options.testFlag(dgRowResize));
    setWordWrap(options.testFlag(dgWordWrap));
    setTabKeyNavigation(options.testFlag(dgTabs));
    m_footer->setVisible(options.testFlag(dgShowFooter));
    // Recomputes the margins, so the footer's space appears or goes with dgShowFooter.
    updateGeometries();
}

void TwwDataGrid::setFooterHeight(int height)
{
    m_footerHeight = height;
    updateGeometries();
}

void TwwDataGrid::setFooterFontColor(const QColor &color)
{
    m_footerFontColor = color;
    m_footer->update();
}

// Reserves the footer's height as the bottom viewport margin after each relayout, then places the
// footer just below the cell area.
void TwwDataGrid::updateGeometries()
{
    // The table view sets the margins of its headers; the footer takes the bottom one.
    if (m_placingFooter)
        return;
    QTableView::updateGeometries();
    const int footer = m_options.testFlag(dgShowFooter) ? m_footerHeight : 0;
    const QMargins margins = viewportMargins();
    // The flag makes any updateGeometries call that setViewportMargins sets off return at once
    // instead of recursing.
    m_placingFooter = true;
    setViewportMargins(margins.left(), margins.top(), margins.right(), footer);
    m_placingFooter = false;
    const QRect area = viewport()->geometry();
    // For example, with a viewport from y 20 to y 219 and a 24-pixel footer, the footer spans y
    // 220 to y 243.
    m_footer->setGeometry(area.left(), area.bottom() + 1, area.width(), footer);
}

void TwwDataGrid::paintFooter(QWidget *footer)
{
    QPainter painter(footer);
    painter.fillRect(footer->rect(), palette().color(QPalette::Button));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(footer->rect().topLeft(), footer->rect().topRight());
    // An invalid FooterFontColor falls back to the palette's button text colour.
    painter.setPen(m_footerFontColor.isValid() ? m_footerFontColor : palette().color(QPalette::ButtonText));
    for (int i = 0; i < ColumnCount(); ++i) {
        if (isColumnHidden(i) || Columns(i)->FooterValue().isEmpty())
            continue;
        // Text is inset 4 pixels on each side: a 100-pixel column at viewport x 50 draws text from
        // x 54 across 92 pixels.
        const QRect cell(columnViewportPosition(i) + 4, 0, columnWidth(i) - 8, footer->height());
        painter.drawText(cell, Qt::AlignRight | Qt::AlignVCenter, Columns(i)->FooterValue());
    }
}

void TwwDataGrid::setSortFieldName(const QString &fieldName)
{
    m_sortFieldName = fieldName;
    // Nothing is sorted here; only the titles are repainted.
    m_titles->viewport()->update();
}

void TwwDataGrid::setSortDescending(bool descending)
{
    m_sortDescending = descending;
    m_titles->viewport()->update();
}

// Called by the titles header after each title cell is drawn, with the painter and the rect for
// OnCustomAfterDrawCell.
void TwwDataGrid::drawTitle(QPainter *painter, const QRect &rect, int column)
{
    if (!OnCustomAfterDrawCell || !Columns(column))
        return;
    TwwCustomDrawCellAttributes attributes{Columns(column), m_model->fieldAt(column), -1, QString(), QColor(), painter, rect};
    OnCustomAfterDrawCell(this, attributes);
}

bool TwwDataGrid::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::MouseMove || type == QEvent::MouseButtonRelease)
        && (watched == viewport() || watched == m_titles->viewport())) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Cell and title points are mapped to grid coordinates, which MouseCoord expects.
        const QPoint point = static_cast<QWidget *>(watched)->mapTo(this, mouse->position().toPoint());
        if (type == QEvent::MouseMove && OnMouseMove)
            OnMouseMove(this, mouse->buttons(), point);
        else if (type == QEvent::MouseButtonRelease && OnMouseUp)
            OnMouseUp(this, mouse->button(), point);
    }
    return QTableView::eventFilter(watched, event);
}

// The title row gives Y 0 and data row r gives Y r + 1; empty space in the cell area gives X and Y
// of -1.
TGridCoord TwwDataGrid::MouseCoord(const QPoint &point) const
{
    TGridCoord cell;
    if (!m_titles->isHidden() && m_titles->geometry().contains(point)) {
        // The header's own x is subtracted because logicalIndexAt takes header coordinates.
        cell.X = m_titles->logicalIndexAt(point.x() - m_titles->x());
        cell.Y = cell.X >= 0 ? 0 : -1;
        return cell;
    }
    if (!viewport()->geometry().contains(point))
        return cell;
    const QPoint inside = point - viewport()->pos();
    const int row = rowAt(inside.y());
    cell.X = columnAt(inside.x());
    cell.Y = row >= 0 && cell.X >= 0 ? row + 1 : -1;
    if (cell.Y < 0)
        cell.X = -1;
    return cell;
}

// Writes into a QSaveFile, so the target is replaced only when commit succeeds and a failed export
// leaves any old file in place. Open and commit failures throw DataError.
void TwwDataGrid::ExportToFile(GridExportWriter::Format format, const QString &fileName)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw DataError(file.errorString());
    QList<int> columns;
    QStringList titles, fieldNames;
    for (int i = 0; i < ColumnCount(); ++i) {
        // Hidden columns, and columns whose field does not exist, are skipped; columns maps each
        // exported cell back to its grid column.
        if (!Columns(i)->Visible() || !m_model->fieldAt(i))
            continue;
        columns << i;
        titles << m_model->headerData(i, Qt::Horizontal).toString();
        fieldNames << m_model->fieldAt(i)->FieldName();
    }
    const int rows = m_model->rowCount();
    const std::unique_ptr<GridExportWriter> writer = GridExportWriter::create(format, file);
    writer->begin(titles, fieldNames, rows);
    const TDataSet *dataSet = DataSet();
    QVector<GridExportWriter::Cell> cells(columns.size());
    for (int row = 0; row < rows; ++row) {
        for (qsizetype k = 0; k < columns.size(); ++k) {
            const int column = columns.at(k);
            const TField *field = m_model->fieldAt(column);
            const QModelIndex index = m_model->index(row, column);
            GridExportWriter::Cell &cell = cells[k];
            // Check box columns export the text the model shows for the check; other columns
            // export their display data.
            cell.text = Columns(column)->ControlType() == TwwColumn::gdctCheckbox ? m_model->shownText(index)
                                                                                  : m_model->data(index).toString();
            // A raw number or Boolean is read from the stored record at this row, beside the text;
            // a null leaves both empty, since the vector is reused across rows.
            const StoredValue stored = dataSet->storedValueAt(row, field->Index());
            cell.number.reset();
            cell.boolean.reset();
            if (FieldValue::isNumber(field->DataType()) && !stored.isNull())
                cell.number = FieldValue::toFloat(field->DataType(), stored);
            else if (field->DataType() == TFieldType::ftBoolean && !stored.isNull())
                cell.boolean = FieldValue::toBoolean(field->DataType(), stored);
        }
        writer->row(cells);
    }
    writer->end();
    if (!file.commit())
        throw DataError(file.errorString());
}

void TwwDataGrid::setDataSource(TDataSource *dataSource)
{
    // Every connection from the previous source is dropped before the new one is bound.
    if (m_dataSource)
        disconnect(m_dataSource, nullptr, this, nullptr);
    m_dataSource = dataSource;
    if (dataSource) {
        connect(dataSource, &TDataSource::StateChange, this, &TwwDataGrid::dataSetChanged);
        // Only a change with no field reselects the current record; a change to one field leaves
        // the selection alone.
        connect(dataSource, &TDataSource::DataChange, this, [this](TField *field) {
            if (!field)
                showCurrentRecord();
        });
    }
    dataSetChanged();
}

TDataSet *TwwDataGrid::DataSet() const
{
    return m_dataSource ? m_dataSource->DataSet() : nullptr;
}

// Runs on each state change. The model is rebound only when the dataset object differs, and
// default columns are rebuilt while the grid uses them or has no columns.
void TwwDataGrid::dataSetChanged()
{
    TDataSet *dataSet = DataSet();
    if (m_source->dataSet() != dataSet)
        m_source->setDataSet(dataSet);
    if (m_defaultColumns || m_model->columns().isEmpty())
        addDefaultColumns();
}

// Builds one column per field of an active dataset, visible as its field is, unless the names
// already match the columns in order. An inactive or missing dataset gives no names, so the
// columns are removed and m_defaultColumns becomes false.
void TwwDataGrid::addDefaultColumns()
{
    const TDataSet *dataSet = DataSet();
    QStringList names = dataSet && dataSet->Active() ? dataSet->GetFieldNames() : QStringList();
    QStringList current;
    for (const TwwColumn *column : m_model->columns())
        current << column->FieldName();
    if (names == current)
        return;
    BeginUpdate();
    m_model->takeColumns();
    for (const QString &name : std::as_const(names)) {
        TwwColumn *column = makeColumn(name, QString());
        column->setVisible(dataSet->FieldByName(name)->Visible());
        m_model->insertColumn(ColumnCount(), column);
    }
    m_defaultColumns = !names.isEmpty();
    EndUpdate();
}

int TwwDataGrid::ColumnCount() const
{
    return int(m_model->columns().size());
}

TwwColumn *TwwDataGrid::Columns(int index) const
{
    return m_model->columns().value(index);
}

TwwColumn *TwwDataGrid::ColumnByFieldName(const QString &fieldName) const
{
    for (TwwColumn *column : m_model->columns()) {
        // Names match without regard to case; the first match wins.
        if (column->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return column;
    }
    return nullptr;
}

int TwwDataGrid::ColumnIndex(const TwwColumn *column) const
{
    return int(m_model->columns().indexOf(const_cast<TwwColumn *>(column)));
}

// The first explicit column replaces the default ones, and later calls append: after a dataset
// gave A, B and C, AddColumn("B") leaves only B.
TwwColumn *TwwDataGrid::AddColumn(const QString &fieldName, const QString &title)
{
    if (m_defaultColumns) {
        m_model->takeColumns();
        m_defaultColumns = false;
    }
    TwwColumn *column = makeColumn(fieldName, title);
    m_model->insertColumn(ColumnCount(), column);
    return column;
}

void TwwDataGrid::KeepFieldColumns()
{
    // Stops later dataset changes from rebuilding the columns, and AddColumn then appends to them
    // instead of replacing them.
    m_defaultColumns = false;
}

TwwColumn *TwwDataGrid::makeColumn(const QString &fieldName, const QString &title)
{
    auto *column = new TwwColumn(fieldName, title, this);
    connect(column, &TwwColumn::changed, this, &TwwDataGrid::columnChanged);
    return column;
}

void TwwDataGrid::MoveColumn(int from, int to)
{
    m_model->moveColumn(from, to);
}

void TwwDataGrid::ClearColumns()
{
    // The next dataset change builds default columns again, since the list is empty.
    m_model->takeColumns();
    m_defaultColumns = false;
}

TwwColumn *TwwDataGrid::SelectedColumn() const
{
    // With no current cell the column is -1, so this returns nullptr.
    return Columns(currentIndex().column());
}

void TwwDataGrid::BeginUpdate()
{
    m_model->beginUpdate();
}

void TwwDataGrid::EndUpdate()
{
    m_model->endUpdate();
}

void TwwDataGrid::keyPressEvent(QKeyEvent *event)
{
    keyDown(this, event, [this](QKeyEvent *key) {
        // Dataset commands get the key first; the table view handles only the keys they leave.
        if (!handleEditingKey(key))
            QTableView::keyPressEvent(key);
    });
}

// Returns true for a key used as a dataset command, including Enter with dgEnterToTab when no next
// cell exists, a declined delete confirmation, and Ctrl+Delete on an empty dataset.
bool TwwDataGrid::handleEditingKey(QKeyEvent *event)
{
    TDataSet *dataSet = DataSet();
    if (!dataSet || !dataSet->Active())
        return false;
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_keyOptions.testFlag(dgEnterToTab)) {
        const QModelIndex current = currentIndex();
        // On the last column Enter wraps to the next row's first column; on the last row the next
        // index is invalid and the cell stays.
        const bool lastColumn = current.column() >= m_model->columnCount() - 1;
        const QModelIndex next = lastColumn ? m_model->index(current.row() + 1, 0)
                                            : current.siblingAtColumn(current.column() + 1);
        if (next.isValid())
            setCurrentIndex(next);
        return true;
    }
    if (key == Qt::Key_Insert && m_keyOptions.testFlag(dgAllowInsert))
        return tryDataSet([](TDataSet *data) { data->Insert(); });
    if (key == Qt::Key_Delete && event->modifiers().testFlag(Qt::ControlModifier)
        && m_keyOptions.testFlag(dgAllowDelete)) {
        if (dataSet->IsEmpty())
            return true;
        if (m_options.testFlag(dgConfirmDelete)
            && TMessageBox::confirm(this, QStringLiteral("¿Eliminar el registro?"), false) != TMessageBox::mrYes)
            return true;
        return tryDataSet([](TDataSet *data) { data->Delete(); });
    }
    // Appends only while browsing, so a second Down in the new row, which is in insert state, does
    // not append again.
    if (key == Qt::Key_Down && m_keyOptions.testFlag(dgAllowAppend) && dataSet->State() == TDataSet::dsBrowse
        && (dataSet->IsEmpty() || currentIndex().row() == m_model->rowCount() - 1))
        return tryDataSet([](TDataSet *data) { data->Append(); });
    return false;
}

// Shows a DataError in a message box rather than letting it escape, then reselects the current
// record; the key always counts as handled.
bool TwwDataGrid::tryDataSet(const std::function<void(TDataSet *)> &operation)
{
    try {
        operation(DataSet());
    } catch (const DataError &error) {
        TMessageBox::error(this, error.message());
    }
    showCurrentRecord();
    return true;
}

void TwwDataGrid::focusOutEvent(QFocusEvent *event)
{
    QTableView::focusOutEvent(event);
    // An inserted row the user left untouched goes when the grid is left (unless an editor took the focus).
    TDataSet *dataSet = DataSet();
    // A focused widget inside the grid, such as a cell editor, keeps the inserted row.
    const bool editorFocused = focusWidget() && isAncestorOf(focusWidget());
    if (m_options.testFlag(dgCancelOnExit) && dataSet && dataSet->State() == TDataSet::dsInsert && !dataSet->Modified()
        && !editorFocused)
        dataSet->Cancel();
}

// Moves the dataset to the edited row, with RecNo counting from 1, enters edit state when
// browsing, and stores the value. It returns false with no field or dataset, or after showing a
// DataError.
bool TwwDataGrid::writeCell(const QModelIndex &index, const QVariant &value, int role)
{
    TField *field = m_model->fieldAt(index.column());
    TDataSet *dataSet = DataSet();
    if (!field || !dataSet)
        return false;
    try {
        if (dataSet->RecNo() - 1 != index.row())
            dataSet->setRecNo(index.row() + 1);
        if (dataSet->State() == TDataSet::dsBrowse)
            dataSet->Edit();
        // A check state arrives as an int; strings go through setAsString so the field parses
        // them, and other values are set directly.
        if (role == Qt::CheckStateRole)
            field->setAsBoolean(value.toInt() == Qt::Checked);
        else if (value.typeId() == QMetaType::QString)
            field->setAsString(value.toString());
        else
            field->setValue(value);
    } catch (const DataError &error) {
        TMessageBox::error(this, error.message());
        return false;
    }
    return true;
}

// Reapplies one column's visibility and width to the view, then lets the model and the footer
// refresh.
void TwwDataGrid::columnChanged(TwwColumn *column)
{
    const int index = ColumnIndex(column);
    if (index < 0)
        return;
    // Showing a section gives it back its old size, which the resize hook writes into the column.
    const int width = column->Width();
    setColumnHidden(index, !column->Visible());
    // The width saved above is set back when showing the section restored a different size.
    if (width != columnWidth(index) && column->Visible())
        setColumnWidth(index, width);
    m_model->columnChanged();
    m_footer->update();
}

// Pushes every column's visibility and width into the view; hidden columns keep their stored
// width.
void TwwDataGrid::applyColumns()
{
    for (int i = 0; i < ColumnCount(); ++i) {
        const TwwColumn *column = Columns(i);
        const int width = column->Width();
        setColumnHidden(i, !column->Visible());
        if (column->Visible())
            setColumnWidth(i, width);
    }
    m_footer->update();
}

// Selects the whole row of the dataset's current record, keeping the current column, and scrolls
// to it. With no current record, or a row beyond the model's rows, the selection is cleared.
void TwwDataGrid::showCurrentRecord()
{
    const int row = m_source->currentRow();
    if (m_syncing || (row == currentIndex().row() && row >= 0))
        return;
    // The flag stops currentRowChanged from moving the dataset back while the selection is set
    // here.
    m_syncing = true;
    if (row < 0 || row >= m_model->rowCount()) {
        selectionModel()->clear();
    } else {
        const QModelIndex index = m_model->index(row, qMax(0, currentIndex().column()));
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(index);
    }
    m_syncing = false;
}

// Moves the dataset to the row the user selected. If the dataset refuses, the error is shown and
// the selection returns to the record that stayed current.
void TwwDataGrid::currentRowChanged(const QModelIndex &current)
{
    TDataSet *dataSet = DataSet();
    if (m_syncing || !dataSet || !dataSet->Active() || !current.isValid() || current.row() == m_source->currentRow())
        return;
    m_syncing = true;
    try {
        dataSet->setRecNo(current.row() + 1);
    } catch (const DataError &error) {
        // Cleared before the message box so that the showCurrentRecord call after it is not
        // skipped.
        m_syncing = false;
        TMessageBox::error(this, error.message());
        showCurrentRecord();
        return;
    }
    m_syncing = false;
}

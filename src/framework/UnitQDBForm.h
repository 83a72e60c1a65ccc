#pragma once

#include "TForm.h"
#include "TKeyDownSource.h"
#include "TwwCustomDrawCellAttributes.h"

#include <QHash>
#include <QPointer>

class QAction;
class QTimer;
class TBindSourceDB;
class TClientDataSet;
class TDataSource;
class TField;
class TQDBFormList;
class TwwDataGrid;

// The record window in which one row of a list window's table is created, copied, changed or deleted.
// The owning list (TQDBFormList) fills the edited row, sets the mode in Tag (1 create or copy, 2 modify,
// 3 delete) and shows the window; buttons with a modal result close it within 100 ms, and every close
// saves the sub-tables into the row and hands it to the list's qApplyUpdates. The controls for the
// user's own fields are built from the table's field definitions (CreateRelatedComponents).
class TQDBForm : public TForm, public TKeyDownSource {
    Q_OBJECT
    Q_PROPERTY(QString sTabla MEMBER sTabla)
    Q_PROPERTY(QString sClave MEMBER sClave)
    Q_PROPERTY(QString sSerie MEMBER sSerie)
    Q_PROPERTY(QString sOldKeyValue MEMBER sOldKeyValue)
public:
    Q_INVOKABLE explicit TQDBForm(QWidget *AOwner = nullptr);

    QString sTabla;
    QString sClave;
    QString sSerie;
    QString sOldKeyValue;

    QTimer *TimerModalResult;
    QTimer *TimerAfterShow;
    QAction *ActionLayout;   // F2: taken by the window, does nothing
    QAction *ActionClose;
    TBindSourceDB *BindSourceDBMaster;

    void FormCreate(QObject *Sender) override;
    void FormShow(QObject *Sender) override;
    void FormClose(QObject *Sender, TCloseAction &Action) override;
    virtual void TimerAfterShowTimer(QObject *Sender);
    virtual void TimerModalResultTimer(QObject *Sender);
    virtual void ActionCloseExecute(QObject *Sender);
    virtual void FormKeyDown(QObject *Sender, int &Key, QChar &KeyChar, Qt::KeyboardModifiers Shift);

    // Moves sub-table rows between the memo fields of the edited row and the sub-table datasets of the
    // grids ParentControl owns: bClose false loads them, true saves them.
    void NoDBAwareComponents(QObject *ParentControl, bool bClose);
    // Shows the lookup text in data cells of lookup columns (AddFieldsToGrid).
    void GridCustomDrawCell(QObject *Sender, TwwCustomDrawCellAttributes &CellAttributes);
    // The lookup text of a field that carries its lookup query.
    void DataSetFieldGetText(TField *Sender, QString &Text, bool DisplayText);
    // Refreshes the XML lookup of the grid's selected column.
    void GridColEnter(TwwDataGrid *Sender);
    // Adds columns to a grid from the field definitions of table sT.
    void AddFieldsToGrid(TwwDataGrid *wwDataGrid, const QString &sT);

    // Builds the controls of the field definitions of table sTableName into the window's TabControl;
    // pDSM is the owning list's data source of the edited row.
    void CreateRelatedComponents(const QString &sTableName, TDataSource *pDSM);
    void qLookupInitPopup(QObject *Sender);
    void ButtonImageChange(QObject *Sender);
    void UniDBEditImagenChange(QObject *Sender);
    void SignatureLeave(QObject *Sender);
    void SignatureChange(QObject *Sender);
    void ButtonImageClear(QObject *Sender);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    TQDBFormList *ownerList() const;
    void sendScriptEvent(const QString &function, bool direct);
    void loadSubTable(TwwDataGrid *grid, TClientDataSet *rows);
    void saveSubTable(TwwDataGrid *grid, TClientDataSet *rows);

    // Sub-tables whose stored packet could not be read, with the packet of the empty table shown instead:
    // left unchanged, they do not overwrite what is stored.
    QHash<TClientDataSet *, QString> m_unreadSubTables;
    // Ticks of TimerAfterShow spent waiting for this window to become the active one (at most half a second).
    static constexpr int MaxActivationWaits = 50;
    int m_activationWaits = 0;
};

#pragma once

#include "CloudWriteResult.h"
#include "EntryCheck.h"
#include "LookedWindow.h"
#include "RecordMode.h"
#include "ScriptCallReceiver.h"
#include "TClientDataSet.h"
#include "TDataSource.h"
#include "TFDQuery.h"
#include "TForm.h"
#include "TFormRegistry.h"
#include "TwwDataGrid.h"

#include <QHash>
#include <QPointer>
#include <QVariant>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QTimer;
class TButton;
class TBindSourceDB;
class TField;
class TQDBForm;
class TQScript;
class TRectangle;
class TSpeedButton;
class TToolBar;
class TwwEdit;
class TwwListBox;

// The list window over one table of the local cache: a grid over the master query QueryMaster, a one-row
// edit buffer ClientDataSetMaster that the record window pFormEdit edits, the four record actions written
// to the cloud first and mirrored into the list only when the cloud accepted the row, and the list's
// script, which hears data changes and script calls 10 ms after the last one.
//
// A concrete list window sets sTabla, sClave, sSQL, pDataSetToUpdate, sFirstID and pFormEdit (made with
// TForm::Create, owned by the list) in its own FormCreate, calls SetDataSources and then this class's
// FormCreate. Such windows are made by TForm::Create (RegisterClass<T> registers them by class name);
// handlers a derived window overrides call the inherited one first.
//
// Its tools: the filter panel PanelFiltrar (field, operator and value; the master query filters its rows
// in memory), the search box (750 ms after the last key the master query is opened again for the text),
// the column chooser, sorting by a click on a column's title, Enter and double click on the grid, and
// the export menu. A list window that does not live in a tab of the main window (its form style is
// still stay-on-top) is a selection pop-up: "Seleccionar" (or a double click) hands the value of the
// field TagString of the current row to the control TagObject, sets ModalResult to mrOk and closes.
class TQDBFormList : public TForm, public ScriptCallReceiver, public LookedWindow {
    Q_OBJECT
    Q_PROPERTY(QString sSQLEdit MEMBER sSQLEdit)
    Q_PROPERTY(QString sSQL MEMBER sSQL)
    Q_PROPERTY(QString sClave MEMBER sClave)
    Q_PROPERTY(QString sTabla MEMBER sTabla)
    Q_PROPERTY(QString sFirstID MEMBER sFirstID)
    Q_PROPERTY(QString sOldKeyValue MEMBER sOldKeyValue)
    Q_PROPERTY(QString sClassName MEMBER sClassName)
    Q_PROPERTY(bool bEnabledActions MEMBER bEnabledActions NOTIFY bEnabledActionsChanged)
    Q_PROPERTY(QString sSerie MEMBER sSerie)
    Q_PROPERTY(QString sDocID MEMBER sDocID)
    Q_PROPERTY(QString sInformeBase MEMBER sInformeBase)
    Q_PROPERTY(QString sActionNameCaller MEMBER sActionNameCaller)
    Q_PROPERTY(QString sNextPartitionKey MEMBER sNextPartitionKey)
    Q_PROPERTY(QString sNextRowKey MEMBER sNextRowKey)
    Q_PROPERTY(QString sFilter MEMBER sFilter)
    Q_PROPERTY(bool bUpdating MEMBER bUpdating)
    Q_PROPERTY(TDataSet *pDataSetToUpdate MEMBER pDataSetToUpdate)
    Q_PROPERTY(TFDQuery *QueryMaster MEMBER QueryMaster CONSTANT)
    Q_PROPERTY(TClientDataSet *ClientDataSetMaster MEMBER ClientDataSetMaster CONSTANT)
    Q_PROPERTY(TDataSource *DataSourceMaster MEMBER DataSourceMaster CONSTANT)
    Q_PROPERTY(TwwDataGrid *wwDataGrid MEMBER wwDataGrid CONSTANT)
public:
    // The export menu's items, in its order.
    enum ExportItem { MenuHTML, MenuXLS, MenuTxt, MenuXML };

    Q_INVOKABLE explicit TQDBFormList(QWidget *AOwner = nullptr);
    ~TQDBFormList() override;

    // Registers a list window class by its class name: created through TForm::Create.
    template <typename T> static void RegisterClass();

    // Public fields.
    QString sSQLEdit;
    QString sSQL;
    QString sClave;
    QString sTabla;
    QString sFirstID;
    QString sOldKeyValue;
    QString sClassName;
    bool bEnabledActions = false;
    TDataSet *pDataSetToUpdate = nullptr;
    std::unique_ptr<TQScript> qScript;
    QPointer<TQDBForm> pFormEdit;
    QString sSerie;
    QString sDocID;
    QString sInformeBase;
    QString sActionNameCaller;
    QString sNextPartitionKey;
    QString sNextRowKey;
    QString sFilter;
    bool bUpdating = false;
    // What a created or modified row must satisfy before it is written; the key checked is sClave.
    EntryCheck entryCheck;

    // Components.
    QPointer<QWidget> PanelContainer;   // the window's even while it lives in a tab
    QWidget *UniPanelLogo;
    TRectangle *ImageFondo;
    QLabel *UniImageLogo;
    QLabel *LabelInfo;
    TToolBar *ToolBarNav;
    TwwEdit *wwSearchBox;
    TwwDataGrid *wwDataGrid;
    TwwListBox *wwListBoxColumns;
    QWidget *PanelFiltrar;
    QLabel *Label1;
    QComboBox *ComboBoxField;
    QComboBox *ComboBoxFilterSymbolText;
    QComboBox *ComboBoxFilterSymbol;
    TwwEdit *EditValue;
    TButton *ButtonFilterOk;
    TButton *ButtonFilterCancel;
    TSpeedButton *SpeedButtonExportar;
    TSpeedButton *SpeedButtonFiltrar;
    TSpeedButton *SpeedButtonConfigurar;
    QMenu *PopupMenuExport;
    QAction *MenuItemHTML;
    QAction *MenuItemXLS;
    QAction *MenuItemTxt;
    QAction *MenuItemXML;
    TFDQuery *QueryMaster;
    TBindSourceDB *BindSourceDB;
    TClientDataSet *ClientDataSetMaster;
    TBindSourceDB *BindSourceDBMaster;
    TDataSource *DataSourceMaster;
    QList<QAction *> ActionList1;
    QAction *DataSetInsert1;
    QAction *DataSetEdit1;
    QAction *DataSetDelete1;
    QAction *DataSetCopy;
    QAction *ActionRefrescar;
    QAction *ActionSeleccionar;
    QTimer *TimerAfterCreate;
    QTimer *TimerDataChanged;
    QTimer *TimerDelaySearch;
    QTimer *TimerFree;

    // Loads the list's script row ("SCRIPTS", Nombre = class name without its first letter + ".tms") from
    // the cache while the store answers its pull; a pull that changes the script compiles it again once the
    // list is not in the middle of something.
    Q_INVOKABLE virtual void CompileScript();
    // Applies the record window's outcome; answers whether the cloud accepted the row.
    Q_INVOKABLE virtual bool qApplyUpdates();

    // Points the record window's bind sources at the list's ones of the same name.
    Q_INVOKABLE void SetDataSources();
    // Prepares the edit buffer for "INSERT", "UPDATE", "DELETE" or "COPY" and shows the record window.
    Q_INVOKABLE bool DataSetAction(const QString &sAction);
    // The script hook: a changed field of the edited row, or a TStringList ScriptCallList as Sender.
    Q_INVOKABLE void DataSourceMasterDataChange(QObject *Sender, TField *Field) override;
    // The header the look in the settings applies to.
    Header lookHeader() override { return {UniImageLogo, ImageFondo, UniPanelLogo, LabelInfo}; }
    // The value of a field of the row under the grid cursor; an invalid variant when there is no such field.
    Q_INVOKABLE QVariant qGetCurrentValue(const QString &sFieldName) const;
    Q_INVOKABLE void SetPrimaryKeys(const QString &sPrimaryKeys);
    Q_INVOKABLE void SetAutoIncFields(TDataSet *DataSet);
    // A record action is under way or its record window is open: the list does not close.
    bool recordOpen() const;

    // Handlers.
    void FormCreate(QObject *Sender) override;
    void FormClose(QObject *Sender, TCloseAction &Action) override;
    virtual void TimerAfterCreateTimer(QObject *Sender);
    virtual void TimerDataChangedTimer(QObject *Sender);
    virtual void TimerFreeTimer(QObject *Sender);
    virtual void ActionList1Execute(QObject *Sender);
    virtual void ActionRefrescarExecute(QObject *Sender);
    virtual void QueryMasterBeforeOpen(TDataSet *DataSet);
    virtual void ClientDataSetMasterNewRecord(TDataSet *DataSet);
    // The filter panel. The journal list adds its footer total to these four.
    // Shows or hides the panel; on showing, fills it and reads the filter in force back into it.
    virtual void SpeedButtonFiltrarClick(QObject *Sender);
    // Builds the filter from the panel and switches it on; a value that does not fit the field, or a
    // filter the master query rejects, is reported and leaves the list unfiltered.
    virtual void ButtonFilterOkClick(QObject *Sender);
    // Enter runs ButtonFilterOkClick.
    virtual void EditValueKeyDown(QObject *Sender, int &Key, QChar &KeyChar, Qt::KeyboardModifiers Shift);
    // Hides the panel and removes the filter.
    virtual void ButtonFilterCancelClick(QObject *Sender);
    // Free-text search.
    virtual void wwSearchBoxTyping(QObject *Sender);
    virtual void TimerDelaySearchTimer(QObject *Sender);
    // Column chooser.
    virtual void SpeedButtonConfigurarClick(QObject *Sender);
    virtual void wwListBoxColumnsItemControlClick(QObject *Sender, int Row);
    // Title-click sorting and the grid's shortcuts.
    virtual void wwDataGridMouseMove(QObject *Sender, Qt::MouseButtons Buttons, const QPoint &Point);
    virtual void wwDataGridMouseUp(QObject *Sender, Qt::MouseButton Button, const QPoint &Point);
    virtual void wwDataGridCustomAfterDrawCell(QObject *Sender, TwwCustomDrawCellAttributes &CellAttributes);
    virtual void wwDataGridBeforeKeyDown(QObject *Sender, int &Key, QChar &KeyChar, Qt::KeyboardModifiers Shift);
    virtual void wwDataGridDblClick(QObject *Sender);
    // Export: the menu under the button, then a save dialog and the file opened with its program.
    virtual void SpeedButtonExportarMouseUp(QObject *Sender);
    virtual void MenuItemHTMLClick(QObject *Sender);
    // Selection pop-up.
    virtual void ActionSeleccionarUpdate(QObject *Sender);
    virtual void ActionSeleccionarExecute(QObject *Sender);

signals:
    void bEnabledActionsChanged();

protected:
    QList<QWidget *> PlacedElsewhere() const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildLayout();
    void buildFilterPanel();
    void buildExportMenu();
    void buildActions();
    // Hands the grid, the value edit and the search box their handlers (after the look cleared them).
    void wireTools();
    QAction *addAction(const char *name, const QString &text, const QString &hint, int imageIndex);
    void updateActions();
    void applyFieldDefinitionColumns();
    // Mirrors the edit buffer into the master query's current row, which must be in edit or insert state.
    void mirrorFields();
    // Whether the edited row passes entryCheck in the mode given; a refusal is shown to the user.
    bool entryAccepted(RecordMode mode);
    // Fills an empty key of a new row with a claimed id; false (result telling why) when none could be claimed.
    bool assignKey(TField *key, CloudWriteResult &result);
    CloudWriteResult writeToCloud(const QString &operation);
    // Tells the user what became of a row the cloud did not take and offers it again where that helps.
    void settleRefusedRow(RecordMode mode, const CloudWriteResult &result);
    // The edit buffer takes the cloud's current row; with keepChanges the fields the user changed keep
    // the user's values.
    void takeCurrentRow(const CloudRow &current, bool keepChanges);
    // Shows the record window again with the edit buffer, in the mode it had, after a failed write.
    void offerRowAgain(RecordMode mode);
    // The list's rows read from the cache.
    void readRows();
    // A pull that went on after the list was shown changed rows: the list shows them, with the search in
    // force if any, once it is not in the middle of an edit or a dialog.
    void showPulledRows();
    // A write, an edit, a record window or a dialog is under way.
    bool inTheMiddleOfSomething() const;
    // Compiles the cached script row when it is not the one compiled; none when the row is gone.
    void loadScript();
    // A pull changed the scripts: loadScript once no script runs and the list is not in the middle of something.
    void loadPulledScript();

    // The pending script call: a ScriptCallList's text, or a changed field.
    QString m_pendingCallText;
    QPointer<TField> m_pendingField;
    bool m_pendingCall = false;
    bool m_writing = false;                // a row is on its way to the cloud
    QString m_scriptText;                  // the text qScript was compiled from
    QHash<QString, QString> m_actionRow;   // the edit buffer's texts as the record action started
};

template <typename T> void TQDBFormList::RegisterClass()
{
    TFormRegistry::RegisterClass(
        QString::fromLatin1(T::staticMetaObject.className()),
        [](QWidget *owner) -> QWidget * { return TForm::Create<T>(owner); }, &T::staticMetaObject);
}

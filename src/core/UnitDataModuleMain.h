#pragma once

#include "AttemptThrottle.h"
#include "CloudRow.h"
#include "CloudSettings.h"
#include "CloudWriteResult.h"
#include "SyncReport.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class DataModuleUi;
class QDate;
class QEventLoop;
class QThread;
class QTimer;
class ScriptEngine;
class ScriptValue;
class TDataSet;
class TDataSource;
class TFDConnection;
class TFDQuery;
class TFDTable;
class TFDSQLiteBackup;
class QLabel;
class TField;
class TImageList;
class TwwComboEdit;
class WaitingCalls;

// The application's single data module: the local cache and its snapshot, the cloud synchronisation,
// sign-in and accounts, ids and scheduled posting, and the small services every window uses. What it does
// on windows its window side does (DataModuleUi, registered at start-up); without one, as in headless
// runs, those members raise std::logic_error, and there is no busy cursor, no active window, no shell and
// a screen scale of 1.
class TDataModuleMain : public QObject {
    Q_OBJECT
public:
    // Answers of the message service: 1 OK, 6 Yes, 7 No, 2 Cancel. mkError reports a failure (OK).
    enum MessageKind { mkPlain, mkConfirmYesNo, mkConfirmYesNoCancel, mkError };
    using MessageHandler = std::function<int(const QString &text, MessageKind kind)>;

    // appDir: the folder whose "cfg.ini" decides the data folder and the cloud settings.
    explicit TDataModuleMain(QObject *parent = nullptr, const QString &appDir = QString());
    ~TDataModuleMain() override;

    // Public fields, in their declared order.
    QVariant vScriptResult;
    QString sPartitionKey;
    QString sPath;
    QString sWLUser;
    QString sSoftware;
    QString sVersion;
    QString sMoneyFormat;
    QString sMoneyTotalFormat;
    QString sPercent2d;
    QString sID_IDIOMAS;
    bool bLoading = false;
    bool bEdit = false;
    bool bOnExecute = false;
    bool bOnProcess = false;
    QList<CloudRow> ListSchemas;
    std::unique_ptr<QList<CloudRow>> ListSystemSettings;   // absent when the read failed at creation (systemSettings)
    CloudSettings AzureConnectionInfo;

    // Synchronisation progress, written by the pulling thread and read by the main window's timer: the
    // table being pulled and the rows received for it. While the synchronisation after sign-in runs it
    // shows its own pulls, whatever a seeding running beside it copies; otherwise the seeding's copies.
    struct SyncProgress {
        QString table;
        int rows = 0;
    };
    SyncProgress syncProgress() const;   // name and count of the same moment
    QString sTableSync() const { return syncProgress().table; }
    int nRowsSync() const { return syncProgress().rows; }
    void setTableSync(const QString &table);
    void setRowsSync(int rows);

    // Components.
    QTimer *TimerCron = nullptr;
    QTimer *TimerComboEdit = nullptr;
    TFDConnection *FDConnectionLocal = nullptr;
    TFDSQLiteBackup *FDSQLiteBackup = nullptr;
    TFDQuery *Query = nullptr;
    TFDQuery *QueryCombo = nullptr;
    TFDTable *Configuracion = nullptr;
    TDataSource *DataSourceConfiguracion = nullptr;
    TFDTable *Diario = nullptr;
    TFDTable *Conceptos = nullptr;
    TFDTable *Scripts = nullptr;
    TFDTable *Remitentes = nullptr;
    TFDTable *Cuentas = nullptr;
    TFDTable *Informes = nullptr;
    TFDTable *DiarioProgramado = nullptr;
    TFDTable *Periodicidad = nullptr;
    TFDTable *Campos = nullptr;

    // Cloud table synchronisation.
    Q_INVOKABLE QString GenRowOrderedDesc();
    // Pulls the changes of cloud table TableName into the cache and reads TableList (its dataset when null)
    // again. A window's pull (a reader given, on the main thread) never holds the window for the store:
    // read, when given, reads what shows the table from the cache while the store answers, and again when
    // the pull changed rows; a pull that outlasts the first paint's wait goes on in the background, and a
    // pull of the table already going on (the opening's or a window's) is not asked again; once such a
    // pull has changed rows changedLater runs, while reader lives. A window's requests end within about
    // 10 s, and its failure is told once, until a window's pull completes again. Without a reader the pull
    // runs on the calling thread, or the one going on is awaited, and read follows it.
    void QueryEntities(const QString &TableName, TDataSet *TableList = nullptr, const std::function<void()> &read = {},
                       QObject *reader = nullptr, const std::function<void()> &changedLater = {});
    // Whether a pull of TableName is still to end: the opening's, or one gone on in the background (main thread).
    bool PullPending(const QString &TableName) const { return m_pendingPulls.contains(TableName.toUpper()); }
    // True when the row is written (see WriteEntity); false when it is not; raises CloudError when that is
    // not known.
    Q_INVOKABLE bool SaveEntities(TDataSet *D, const QString &sTable, const QString &sOperation);
    // Writes the current row of D to cloud table sTable ("INSERT", "UPDATE" or "DELETE", any case; another
    // word sends nothing) and tells what became of it. An update or delete holds only while the cloud row
    // is at the version of D's "Timestamp"; a row sent again after a lost answer counts as written when the
    // cloud holds it. A written row's "Timestamp" in D becomes the stored one; a row another device changed
    // or deleted meanwhile is taken into the cache as the cloud now holds it. The request runs off this
    // thread while its event loop keeps running, and ends within about 15 s.
    CloudWriteResult WriteEntity(TDataSet *D, const QString &sTable, const QString &sOperation);
    // WriteEntity for windows: an error it raises comes back as a result not written, with the error as its
    // reason. WaitingCalls::Abandoned is still raised: the data module is going away.
    CloudWriteResult WriteEntityTold(TDataSet *D, const QString &sTable, const QString &sOperation);
    // The row of cloud table sTable with those keys; none when there is no such row. Raises CloudError.
    std::optional<CloudRow> ReadCloudRow(const QString &sTable, const QString &sPartition, const QString &sRowKey);
    // Every row of cloud table sTable that the query filter sFilter selects, read like ReadCloudRow.
    QList<CloudRow> ReadCloudRows(const QString &sTable, const QString &sFilter);
    Q_INVOKABLE bool AlterSchema(const QString &sTable, const QString &sField, const QString &sType,
                                 const QString &sOperation);
    QString ListFieldByName(const QList<CloudRow> &RowList, const QString &sFieldName);
    void CopyDataFromPartitions(const QString &TableName, const QString &sFromPartition, const QString &sToPartition);

    // Local cache.
    void OpenQueries();
    void PopulateFromLocalSQL(const QString &TableName, TFDTable *pDS);
    void GetFieldDefs(const QString &TableName, TFDTable *pDS);
    Q_INVOKABLE void qUpdateDatabase();
    // Table dataset (or other child component) named like TableName, compared without regard to case.
    TDataSet *FindTableDataSet(const QString &TableName) const;

    // Snapshot and blobs.
    // Saves the in-memory cache to "DB.db". Tables edited on this device outside the cloud write path (SQL
    // window, scripts) are left out of the file, so that it holds only what the cloud holds.
    void SaveSnapshotFile();
    void DownloadLastDB();
    void UploadLastDB();
    void DeleteCacheLocalSQL();
    bool DoZip(const QString &sFile);
    bool DoUnzip(const QString &sFile, const QString &sExtractDir);
    Q_INVOKABLE QString UploadBlob(const QString &sFileName);
    Q_INVOKABLE QString DownloadBlob(const QString &sBlobId, const QString &sFileName);
    Q_INVOKABLE QString DeleteBlob(const QString &sBlobId);
    Q_INVOKABLE QString GetBase64_HMAC_SHA256(const QString &AKey, const QString &AStr);

    // Accounts and sign-in.
    // Refuses without asking the store while wrong passwords wait out their delay (SignInAttempts).
    bool Login(const QString &sUser, const QString &sPass, const QString &sLastLogin);
    AttemptThrottle SignInAttempts;
    QString FindPassFromUser(const QString &sUser);
    QString CreateAccount(const QString &sUser, const QString &sPass);
    static QString EncodeDecode(const QString &Stri);
    // Full-access password of the template account ("cfg.ini" [Server] TemplatePass or FONDALIA_TEMPLATE_PASS);
    // empty means none.
    QString sTemplatePass;

    // Ids and scheduled entries.
    // The next key by the local rule; for the user tables it is then claimed as ClaimId does.
    Q_INVOKABLE QString qGetNextDataBaseId(const QString &sTable, const QString &sField, const QString &sContains);
    // sCandidate, or the first key after it, that no cloud row of the user table sTable holds in sField
    // (deleted rows included) and that no device claimed before, starting after the highest claimed key
    // that matches the LIKE pattern sPattern (empty: any key): claimed in the cloud for this caller, so
    // that it is never handed out again. For other tables, and without full access, sCandidate itself.
    QString ClaimId(const QString &sTable, const QString &sField, const QString &sCandidate,
                    const QString &sPattern = QString());
    QString NextJournalId(const QDate &date);
    void qAutomaticInvoices();
    void TimerCronTimer();

    // Small services.
    void SetQuery(TFDQuery *&Query, const QString &sSQL, QObject *pParent, TDataSource *DS, bool bCached);
    // Opens a file or address with its default program; false when none took it.
    Q_INVOKABLE bool OpenShellFile(const QString &filename);
    Q_INVOKABLE void ShellCmd(const QString &sCmd);
    Q_INVOKABLE QString qLocalize(const QString &sText, const QString &sLang);
    Q_INVOKABLE QString RemoveTag(const QString &sText, const QString &sToken, const QString &sNewValue);
    Q_INVOKABLE void qSaveFile(const QString &sFileName, const QString &sText);
    QString FillVars(TDataSet *pQuery, const QString &sText);
    Q_INVOKABLE QString GetSerie(const QString &sIDP);
    void FillInDataSet(TDataSet *pO, TDataSet *pD, const QString &sFieldIgnore);
    Q_INVOKABLE QString ReadIniFile(const QString &sSection, const QString &sKey, const QString &sDefault);
    Q_INVOKABLE void WriteIniFile(const QString &sSection, const QString &sKey, const QString &sValue);
    Q_INVOKABLE double qRound(double dValue, int ndigits);
    // Saves or restores in "layout.ini" the column layout of the grids (class exactly TwwDataGrid, with a
    // data source) that the window owns, under sections named sFormName + "." + grid name + "." + position.
    void SetGridLayout(QObject *ParentControl, const QString &sFormName, bool bSave);
    // Opens the SQL debug window ("TFormSQLDebug") on DS, or on a query of its own when DS is null.
    void qDebugQuery(TDataSet *DS);
    // Opens the report window on the template row sReportFile with the first nQueries datasets of
    // pQueries; frees it again when it showed nothing. Answers the empty text.
    QString qPreview(const QString &sReportFile, bool bExport, const QString &sExportFile, const QString &sFilter,
                     bool bPreview, int nQueries, const QList<TDataSet *> &pQueries, bool bPrintDialog);

    // Search and lookup combos.
    // Reopens QueryMaster with sSQL, one condition per searchable field for sText, and its former ORDER BY tail.
    void qSearchSQL(TFDQuery *QueryMaster, const QString &sSQL, const QString &sText, const QString &sCondition);
    static QString ParseQuery(const QString &sQuery);   // single quotes doubled
    void wwComboEditDropDown(QObject *Sender, bool &DoDefault);
    void wwComboEditTyping(QObject *Sender);
    void ComboEditTyping(QObject *Sender);
    void TimerComboEditTimer();
    void wwComboEditClosePopup(QObject *Sender);
    void wwButtonClick(QObject *Sender);
    QPointer<TwwComboEdit> TimerComboEditTagObject;   // the combo that TimerComboEdit refills

    // Mail.
    Q_INVOKABLE QString SendEmailIndy(const QString &sTo, const QString &sSubject, const QString &sBody,
                                      const QString &sFiles, const QString &sCC, const QString &sBCC);
    Q_INVOKABLE QString SendEmailBrevane(const QString &sTo, const QString &sSubject, const QString &sBody,
                                         const QString &sFiles, const QString &sCC, const QString &sBCC);
    Q_INVOKABLE QString SendEmailApp(const QString &sTo, const QString &sSubject, const QString &sBody,
                                     const QString &sFiles, const QString &sCC, const QString &sBCC);
    // Opens a new mail editor ("TFormHTML") filled in, modeless; answers the empty text. A body without
    // "</" opens the editor's plain-text mode. sAdjuntos is one attachment, not split at ";".
    Q_INVOKABLE QString SendEmail(const QString &sPara, const QString &sAsunto, const QString &sEmail,
                                  const QString &sAdjuntos);
    // Extra certificates trusted for SMTP besides the system store ("cfg.ini" [Mail] CAFile or
    // FONDALIA_SMTP_CA_FILE); empty for none.
    QString sSmtpExtraCaFile;

    // Functions offered to scripts; each reads its arguments as the engine passes them.
    void DefineScriptFunctions(ScriptEngine &engine);
    ScriptValue qDaysInMonthCall(QList<ScriptValue> &args);
    ScriptValue qRoundCall(QList<ScriptValue> &args);
    ScriptValue qReplaceCall(QList<ScriptValue> &args);
    ScriptValue qLocalizeCall(QList<ScriptValue> &args);
    ScriptValue qMsgCall(QList<ScriptValue> &args);
    ScriptValue qGetCurrentValueCall(QList<ScriptValue> &args);
    ScriptValue qGetNextDataBaseIdCall(QList<ScriptValue> &args);
    ScriptValue qGetActiveForm(QList<ScriptValue> &args);

    // Messages to the user go through one service so that headless runs can observe them.
    int ShowMessage(const QString &text, MessageKind kind = mkPlain);
    // Runs a step of a window's event; its failure is shown to the user as an error. False when it failed.
    bool RunReported(const std::function<void()> &step);
    void setMessageHandler(MessageHandler handler) { m_messageHandler = std::move(handler); }

    // Takes its window side from the maker registered with DataModuleUi when it has none yet.
    void attachUi();

    // The folder whose "cfg.ini" was read at creation.
    QString appDir() const { return m_appDir; }

    // Window look. The image lists are the window side's, children of the module; null without one.
    TImageList *cxImageListMain32x32 = nullptr;
    TImageList *cxImageListNav32x32 = nullptr;
    TImageList *cxImageListButtons16x16 = nullptr;
    TImageList *cxImageListPreview32x32 = nullptr;
    TImageList *cxImageListPreview64x64 = nullptr;
    TImageList *cxImageListNav64x64 = nullptr;
    TImageList *cxImageListMain64x64 = nullptr;
    TImageList *cxImageListButtons32x32 = nullptr;
    // Applies the settings row's look to a window and wires its controls (see DataModuleLook.cpp).
    void SetMainConfig(QObject *ParentControl);
    static qreal GetScreenScale();   // 1 without a screen or without a window side
    void qLoadMask(const QString &sText, bool bShow);
    void qOnIdle();   // runs whenever the event queue runs empty
    void SetAnimation(bool bState);
    // Loads the picture of an image field into Img and shows it; a null or empty field changes nothing.
    void qBlob2Canvas(TField *Blob, QLabel *Img);
    // A stored colour (red in the lowest byte) as the shown colour AARRGGBB; null is opaque black.
    static quint32 StoredColorToAlphaColor(const QVariant &value);

signals:
    // Emitted on the main thread when the background synchronisation has ended (signal reached 1).
    void synchronisationFinished();
    // Emitted on the main thread, before synchronisationFinished, when a table could not be brought up to
    // date (the snapshot is then not uploaded) or the hand-back's save or upload failed; the cache stays
    // usable and message says why.
    void synchronisationFailed(const QString &message);

private:
    // A thread of background work and its stop request.
    struct BackgroundWork {
        QThread *thread = nullptr;
        std::atomic<bool> stop{false};
    };
    // The copy of the template's rows into a new account's partition.
    struct Seeding {
        QString user;
        BackgroundWork work;
    };
    // What one pull of a table did.
    struct PullOutcome {
        bool complete = false;
        bool changed = false;            // rows were written or removed
        QString failure;
        QList<SyncReport::UnreadableValue> unreadable;
    };
    // A pull of a table that a window reads the cache alongside; one that outlasts the first paint's wait
    // goes on in the background, and the window hears of its changes when it ends.
    struct TablePull {
        QString table;
        BackgroundWork work;
        std::promise<void> asked;
        PullOutcome outcome;   // with error, read once the thread has finished
        std::exception_ptr error;
        QPointer<TDataSet> dataSet;   // once late, on the main thread: the dataset to read again
    };
    // A window that reads the cache while a pull of its table goes on, and what it runs when the pull changed rows.
    using PullReader = std::pair<QPointer<QObject>, std::function<void()>>;
    enum class ProgressOwner { Synchronisation, Seeding };

    // The end of the synchronisation after its pulls, on its own thread: saves, zips and uploads the
    // cache, then tells the main thread.
    void handBack(const std::atomic<bool> *stop);
    // Restores "DB.db" into the connection when there is one; answers what is wrong with it, or empty.
    QString restoreSnapshot();
    void setAsideDamagedSnapshot(const QString &damage);
    void uploadSnapshot(const std::atomic<bool> *stop);
    // D's "Timestamp" set without a change of the user's being heard.
    static void storeTimestamp(TDataSet *D, const QString &timestamp);
    // A cloud row into local table TableName as a pull applies it.
    void applyCloudRow(const QString &TableName, const CloudRow &row);
    bool claimsIds(const QString &sTable) const;
    // Brings the cloud's changes of a table into its local table; the rows applied so far are the progress.
    // asked, when given, is called once the store has been asked and the cache is not held by the pull.
    PullOutcome pullTable(const QString &TableName, const CloudSettings &settings, const std::atomic<bool> *stop,
                          const std::function<void()> &asked = {});
    // Reads the user's cloud schema when it may name columns of wanted (table, in upper case, and column names)
    // not looked up before (or, with again, whether looked up or not), and gives the local tables the columns
    // it names that they lack, marked unfilled. True when a table gained columns.
    bool learnSchema(const QHash<QString, QStringList> &wanted, bool again, const CloudSettings &settings,
                     const std::atomic<bool> *stop);
    // Field definitions pulled from the cloud whose local column is missing: their columns are added.
    void learnDefinedColumns(const QList<CloudRow> &definitions, const CloudSettings &settings, const std::atomic<bool> *stop);
    // Pulls the tables of the opening of the data side by side, each on a thread of its own, into its
    // report: none waits for another, so a store that does not answer holds the opening for one request
    // limit, not one per table.
    void pullTables(const QList<QPair<QString, TDataSet *>> &tables, const std::atomic<bool> *stop);
    void pullForOpening(const QString &TableName, TDataSet *dataSet, const std::atomic<bool> *stop);
    // A pull gone on in the background has ended: its dataset and window see its rows.
    void latePullEnded(const std::shared_ptr<TablePull> &pull);
    void stopLatePulls();
    // Unreadable values of a pull of its own are shown; during the synchronisation they go to its report.
    // A window's pull that failed is told (see QueryEntities).
    void reportPull(const QString &TableName, const PullOutcome &outcome, bool windowPull);
    // The cloud settings of a window's pull: a store that stopped answering ends it soon.
    CloudSettings windowPullSettings() const;
    // When the first paint's wait of this turn of the main thread's event loop ends.
    QDeadlineTimer firstPaintDeadline();
    // The dataset's Tag back to -1 and, with refresh, its rows read again, on the main thread; there the
    // pull of openingTable by the opening of the data, if given, is done.
    void finishPull(TDataSet *dataSet, bool refresh, const std::atomic<bool> *stop, const QString &openingTable = QString());
    // Runs work on a thread of its own and waits for it, handling this thread's events meanwhile (user
    // input excepted), so that windows stay painted and work handed to this thread runs; rethrows what
    // work threw. Called from another thread, work runs there.
    void awaitWork(const std::function<void()> &work);
    // Handles the main thread's events (user input excepted) until the opening's pulls of tables are done.
    void awaitPulls(const QStringList &tables);
    // A pull of the table has ended: those awaiting it go on, and the windows reading alongside it hear
    // whether it changed rows.
    void pullDone(const QString &table, bool changed = false);
    // adjust, when given, changes each row before it is inserted.
    void copyPartition(const QString &TableName, const QString &sFromPartition, const QString &sToPartition,
                       const std::atomic<bool> *stop, const std::function<void(CloudRow &)> &adjust = {});
    // Runs work on the main thread and waits for it; from another thread, nothing runs once *stop is set.
    void runOnMainThread(const std::function<void()> &work, const std::atomic<bool> *stop);
    void startWork(BackgroundWork &work, std::function<void()> body);
    // Asks the work to stop at its next safe point and waits for its thread.
    void stopWork(BackgroundWork &work);
    void stopSynchronisation();
    void startProgress(ProgressOwner owner, const QString &table);
    void addProgress(ProgressOwner owner, const QString &table = QString());
    void endProgress(const QString &table);
    QList<QPair<QString, TFDTable *>> tableDataSets() const;
    // ListSystemSettings once the read that creation started has ended; null when it failed (and nothing
    // else was put there meanwhile).
    QList<CloudRow> *systemSettings();
    QList<CloudRow> readSchemaRows(const QString &partition, const CloudSettings &settings,
                                   const std::atomic<bool> *stop = nullptr);
    // Waits, with the event loop running but no user input, until the seeding of the user's partition
    // started here has ended.
    void waitForSeeding(const QString &user);
    DataModuleUi &ui() const;   // raises std::logic_error without one

    QString m_appDir;
    mutable QMutex m_progressMutex;
    SyncProgress m_pullProgress;
    QList<SyncProgress> m_pullsRunning;
    SyncProgress m_seedProgress;
    // From the opening of the data to its hand-back; its pulls' report is collected for the hand-back.
    std::atomic<bool> m_synchronising{false};
    MessageHandler m_messageHandler;

    BackgroundWork m_synchronisation;
    std::vector<std::unique_ptr<Seeding>> m_seedings;
    SyncReport m_syncReport;
    std::atomic<bool> m_cacheChanged{false};      // since the snapshot was restored
    bool m_snapshotDownloaded = false;            // the cache was restored from the user's cloud snapshot
    QSet<QString> m_pendingPulls;                 // tables the opening or a late pull has still to pull (main thread)
    std::vector<std::shared_ptr<TablePull>> m_latePulls;   // main thread
    QHash<QString, std::vector<PullReader>> m_pullReaders;  // by pending table (main thread)
    QPointer<QEventLoop> m_pullWait;              // awaitPulls' loop while it waits
    std::optional<QDeadlineTimer> m_firstPaint;   // of this turn of the event loop (main thread)
    bool m_pullFailureTold = false;               // since a window's pull last completed (main thread)
    std::mutex m_snapshotFileMutex;               // one "DB.db" written at a time
    std::mutex m_schemaMutex;                     // one learnSchema at a time
    QHash<QString, QSet<QString>> m_columnsLookedUp;   // learnSchema's, by table; cleared at each opening
    std::future<std::unique_ptr<QList<CloudRow>>> m_systemSettingsRead;
    std::unique_ptr<WaitingCalls> m_waitingCalls; // single-row cloud work waited for in an event loop
    bool m_posting = false;                       // qAutomaticInvoices under way
    std::unique_ptr<DataModuleUi> m_ui;           // the window side; null in headless runs
};

extern TDataModuleMain *DataModuleMain;

// Appends the source of every image tag of an HTML text.
void ExtractImageSources(const QString &html, QStringList &sources);

/*
 * Builds the data module: its named timers, tables and queries on one local connection, the data
 * folder and cloud settings read from cfg.ini (environment variables take precedence for the
 * template password and the SMTP certificate file), owner-only access on the data files, and a
 * system settings read on another thread. The rest coordinates background work with the main
 * thread. Progress is kept under a mutex for the timer that shows it. Threads start and stop
 * through BackgroundWork, and nested event loops wait for work or pulls without user input. The
 * message service falls back to stderr when no handler is set.
 */
#include "UnitDataModuleMain.h"

#include "CloudNames.h"
#include "DataModuleUi.h"
#include "IniFile.h"
#include "OwnerOnlyAccess.h"
#include "TDataSource.h"
#include "TFDConnection.h"
#include "TFDQuery.h"
#include "TFDSQLiteBackup.h"
#include "TFDTable.h"
#include "TableClient.h"
#include "WaitingCalls.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QMutexLocker>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <stdexcept>

// Set by the constructor and cleared by the destructor only while it still points at that module.
TDataModuleMain *DataModuleMain = nullptr;

namespace {
// Each component gets its object name, so FindTableDataSet can find it among the module's
// children.
template <typename T>
T *makeComponent(QObject *owner, const char *name)
{
    auto *component = new T(owner);
    component->setObjectName(QString::fromLatin1(name));
    return component;
}
}

TDataModuleMain::TDataModuleMain(QObject *parent, const QString &appDir)
    : QObject(parent), m_appDir(appDir.isEmpty() ? QCoreApplication::applicationDirPath() : appDir)
{
    setObjectName(QStringLiteral("DataModuleMain"));
    DataModuleMain = this;
    m_waitingCalls = std::make_unique<WaitingCalls>(this);

    TimerCron = makeComponent<QTimer>(this, "TimerCron");
    // 300000 ms: TimerCronTimer runs every five minutes once the timer is started.
    TimerCron->setInterval(300000);
    connect(TimerCron, &QTimer::timeout, this, &TDataModuleMain::TimerCronTimer);
    TimerComboEdit = makeComponent<QTimer>(this, "TimerComboEdit");
    TimerComboEdit->setInterval(750);
    connect(TimerComboEdit, &QTimer::timeout, this, &TDataModuleMain::TimerComboEditTimer);
    attachUi();
    Configuracion = makeComponent<TFDTable>(this, "Configuracion");
    DataSourceConfiguracion = makeComponent<TDataSource>(this, "DataSourceConfiguracion");
    DataSourceConfiguracion->setDataSet(Configuracion);
    Diario = makeComponent<TFDTable>(this, "Diario");
    FDConnectionLocal = makeComponent<TFDConnection>(this, "FDConnectionLocal");
    Query = makeComponent<TFDQuery>(this, "Query");
    Conceptos = makeComponent<TFDTable>(this, "Conceptos");
    Scripts = makeComponent<TFDTable>(this, "Scripts");
    Remitentes = makeComponent<TFDTable>(this, "Remitentes");
    QueryCombo = makeComponent<TFDQuery>(this, "QueryCombo");
    Cuentas = makeComponent<TFDTable>(this, "Cuentas");
    Informes = makeComponent<TFDTable>(this, "Informes");
    DiarioProgramado = makeComponent<TFDTable>(this, "DiarioProgramado");
    Periodicidad = makeComponent<TFDTable>(this, "Periodicidad");
    FDSQLiteBackup = makeComponent<TFDSQLiteBackup>(this, "FDSQLiteBackup");
    Campos = makeComponent<TFDTable>(this, "Campos");
    // Every table and both queries share FDConnectionLocal, the one cache.
    for (TFDTable *table : {Configuracion, Diario, Conceptos, Scripts, Remitentes, Cuentas, Informes, DiarioProgramado,
                            Periodicidad, Campos})
        table->setConnection(FDConnectionLocal);
    Query->setConnection(FDConnectionLocal);
    QueryCombo->setConnection(FDConnectionLocal);

    sPartitionKey = CloudNames::TemplateAccount;
    // The default data folder is the application folder with a trailing separator; a non-empty
    // [Directory] Path in cfg.ini replaces it as written.
    sPath = m_appDir + QDir::separator();
    const IniFile cfg(m_appDir + QStringLiteral("/cfg.ini"));
    const QString path = cfg.ReadString(QStringLiteral("Directory"), QStringLiteral("Path"));
    if (!path.isEmpty())
        sPath = path;
    // A temp folder that cannot be made ends construction with an exception.
    if (!QDir().mkpath(sPath + QStringLiteral("temp")))
        throw std::runtime_error(QStringLiteral("No se puede crear la carpeta %1temp").arg(sPath).toStdString());
    // The storage key, the passwords and the cache are their owner's only, also in files of earlier runs.
    for (const QString &folder : {sPath, sPath + QStringLiteral("temp")})
        OwnerOnlyAccess::restrictFolder(folder);
    for (const QString &file : {m_appDir + QStringLiteral("/cfg.ini"), sPath + QStringLiteral("cfg.ini"),
                                sPath + QStringLiteral("DB.db"), sPath + QStringLiteral("DB.zip")})
        OwnerOnlyAccess::restrictFile(file);
    sSoftware = QStringLiteral("Fondalia Cloud");
    sVersion = QStringLiteral("2020 vol 1");
    sID_IDIOMAS = QStringLiteral("ES");

    AzureConnectionInfo.accountName = cfg.ReadString(QStringLiteral("Cloud"), QStringLiteral("AccountName"));
    AzureConnectionInfo.accountKey = cfg.ReadString(QStringLiteral("Cloud"), QStringLiteral("AccountKey"));
    AzureConnectionInfo.tableEndpoint = cfg.ReadString(QStringLiteral("Cloud"), QStringLiteral("TableEndpoint"));
    AzureConnectionInfo.blobEndpoint = cfg.ReadString(QStringLiteral("Cloud"), QStringLiteral("BlobEndpoint"));
    AzureConnectionInfo = AzureConnectionInfo.withEnvironment();
    // A set environment variable wins even when it is empty.
    sTemplatePass = qEnvironmentVariableIsSet("FONDALIA_TEMPLATE_PASS")
                        ? qEnvironmentVariable("FONDALIA_TEMPLATE_PASS")
                        : cfg.ReadString(QStringLiteral("Server"), QStringLiteral("TemplatePass"));

    sSmtpExtraCaFile = qEnvironmentVariableIsSet("FONDALIA_SMTP_CA_FILE")
                           ? qEnvironmentVariable("FONDALIA_SMTP_CA_FILE")
                           : cfg.ReadString(QStringLiteral("Mail"), QStringLiteral("CAFile"));
    TimerCron->start();

    // Read beside the rest of the start; its one reader, the mail relay, waits for it (systemSettings).
    m_systemSettingsRead = std::async(std::launch::async, [settings = AzureConnectionInfo]() -> std::unique_ptr<QList<CloudRow>> {
        // The lambda works on its own copy of the settings; a std::exception is logged and becomes
        // a null list, which systemSettings then returns.
        try {
            TableClient client(settings);
            return std::make_unique<QList<CloudRow>>(client.queryEntities(CloudNames::SystemSettingsTable, QString(), 1000).rows);
        } catch (const std::exception &e) {
            qWarning("%s", e.what());
            return nullptr;
        }
    });
}

QList<CloudRow> *TDataModuleMain::systemSettings()
{
    // The future is valid only until its first get, so only the first call waits for the read; a
    // list put into ListSystemSettings meanwhile is kept and the one read is dropped.
    if (m_systemSettingsRead.valid()) {
        std::unique_ptr<QList<CloudRow>> read = m_systemSettingsRead.get();
        if (!ListSystemSettings)
            ListSystemSettings = std::move(read);
    }
    return ListSystemSettings.get();
}

TDataModuleMain::~TDataModuleMain()
{
    // Background work stops at its next safe point before anything it uses goes.
    m_waitingCalls->stopAll();
    // Late pulls, the synchronisation and every seeding stop before the lists they may fill are
    // cleared.
    stopLatePulls();
    stopWork(m_synchronisation);
    for (const auto &seeding : m_seedings)
        stopWork(seeding->work);
    ListSchemas.clear();
    ListSystemSettings.reset();
    if (DataModuleMain == this)
        DataModuleMain = nullptr;
}

TDataModuleMain::SyncProgress TDataModuleMain::syncProgress() const
{
    QMutexLocker locker(&m_progressMutex);
    // Seeding counts show only while no synchronisation runs and a seeding has started a table;
    // otherwise the pulls' progress shows, even after they ended.
    const bool seedingOnly = !m_synchronising && !m_seedProgress.table.isEmpty();
    return seedingOnly ? m_seedProgress : m_pullProgress;
}

void TDataModuleMain::setTableSync(const QString &table)
{
    QMutexLocker locker(&m_progressMutex);
    m_pullProgress.table = table;
}

void TDataModuleMain::setRowsSync(int rows)
{
    QMutexLocker locker(&m_progressMutex);
    m_pullProgress.rows = rows;
}

void TDataModuleMain::startProgress(ProgressOwner owner, const QString &table)
{
    QMutexLocker locker(&m_progressMutex);
    if (owner == ProgressOwner::Seeding) {
        m_seedProgress = {table, 0};
        return;
    }
    // Each pull gets its own entry, and the shown progress follows the one started last until
    // another pull receives a row.
    m_pullsRunning.append({table, 0});
    m_pullProgress = m_pullsRunning.last();
}

void TDataModuleMain::addProgress(ProgressOwner owner, const QString &table)
{
    QMutexLocker locker(&m_progressMutex);
    if (owner == ProgressOwner::Seeding) {
        // A seeding copies one table at a time, so its count needs no table name.
        ++m_seedProgress.rows;
        return;
    }
    // The shown progress becomes the pull that last received a row: with CUENTAS at 7 shown and
    // DIARIO at 3, a row for DIARIO shows DIARIO 4.
    for (SyncProgress &pull : m_pullsRunning) {
        if (pull.table == table) {
            ++pull.rows;
            m_pullProgress = pull;
        }
    }
}

void TDataModuleMain::endProgress(const QString &table)
{
    QMutexLocker locker(&m_progressMutex);
    // When the ended pull was shown and others remain, the one started last is shown; when none
    // remain, the ended pull's final count stays.
    m_pullsRunning.removeIf([&table](const SyncProgress &pull) { return pull.table == table; });
    // Pulls run side by side: the progress goes on with one still running.
    if (m_pullProgress.table == table && !m_pullsRunning.isEmpty())
        m_pullProgress = m_pullsRunning.last();
}

void TDataModuleMain::awaitWork(const std::function<void()> &work)
{
    // Called from a thread other than the module's, no event loop needs keeping alive, so work
    // runs right there.
    if (QThread::currentThread() != thread()) {
        work();
        return;
    }
    std::exception_ptr failure;
    QEventLoop loop;
    // work and failure are captured by reference; both outlive the thread because it is waited for
    // below.
    const std::unique_ptr<QThread> worker(QThread::create([&work, &failure] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    // A queued quit that arrives before exec starts stays in the queue and still ends the loop, so
    // a fast work cannot leave it running.
    connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    worker->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Ensures the thread has fully ended before it is deleted and failure is read.
    worker->wait();
    if (failure)
        std::rethrow_exception(failure);
}

void TDataModuleMain::awaitPulls(const QStringList &tables)
{
    const auto pending = [this, &tables] {
        return std::any_of(tables.begin(), tables.end(), [this](const QString &table) { return m_pendingPulls.contains(table); });
    };
    // Any pullDone quits the loop, also one for a table not waited for, so the condition is
    // checked again each round.
    while (pending()) {
        QEventLoop loop;
        m_pullWait = &loop;
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
}

void TDataModuleMain::pullDone(const QString &table, bool changed)
{
    m_pendingPulls.remove(table);
    if (m_pullWait)
        m_pullWait->quit();
    // take removes the table's readers, so each one hears at most once; a reader already destroyed
    // (null QPointer) is skipped.
    for (const auto &[reader, changedLater] : m_pullReaders.take(table)) {
        if (changed && reader && changedLater)
            changedLater();
    }
}

void TDataModuleMain::runOnMainThread(const std::function<void()> &work, const std::atomic<bool> *stop)
{
    if (QThread::currentThread() == thread()) {
        work();
        return;
    }
    // While the main thread waits for this work to stop, it delivers this call and nothing runs.
    QMetaObject::invokeMethod(
        this,
        [&work, stop] {
            // stop is read when the call is delivered, so work queued before a stop request is
            // skipped once stop is set.
            if (!stop || !stop->load())
                work();
        },
        Qt::BlockingQueuedConnection);
}

void TDataModuleMain::startWork(BackgroundWork &work, std::function<void()> body)
{
    // Any earlier thread of the same work is stopped and deleted first, so one BackgroundWork
    // never runs two threads.
    stopWork(work);
    work.stop = false;
    work.thread = QThread::create(std::move(body));
    work.thread->start();
}

void TDataModuleMain::stopWork(BackgroundWork &work)
{
    if (!work.thread)
        return;
    // Waits in 20 ms slices. Between them the worker's blocking calls are delivered, and
    // runOnMainThread skips their work because stop is set, so the worker reaches its stop point
    // instead of both threads waiting on each other.
    work.stop = true;
    // The work may be waiting for a call on this thread; deliver such calls while waiting.
    while (!work.thread->wait(QDeadlineTimer(20)))
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    delete work.thread;
    work.thread = nullptr;
}

QList<QPair<QString, TFDTable *>> TDataModuleMain::tableDataSets() const
{
    // Cloud table names, in upper case, paired with their datasets.
    return {{QStringLiteral("CONFIGURACION"), Configuracion}, {QStringLiteral("SCRIPTS"), Scripts},
            {QStringLiteral("CAMPOS"), Campos},               {QStringLiteral("DIARIO"), Diario},
            {QStringLiteral("CONCEPTOS"), Conceptos},         {QStringLiteral("REMITENTES"), Remitentes},
            {QStringLiteral("CUENTAS"), Cuentas},             {QStringLiteral("INFORMES"), Informes},
            {QStringLiteral("DIARIOPROGRAMADO"), DiarioProgramado}, {QStringLiteral("PERIODICIDAD"), Periodicidad}};
}

TDataSet *TDataModuleMain::FindTableDataSet(const QString &TableName) const
{
    // The first child with the name decides: a child that is not a dataset gives null even if a
    // dataset of the same name follows.
    for (QObject *child : children()) {
        if (child->objectName().compare(TableName, Qt::CaseInsensitive) == 0)
            return qobject_cast<TDataSet *>(child);
    }
    return nullptr;
}

bool TDataModuleMain::RunReported(const std::function<void()> &step)
{
    // Only std::exception becomes a message; anything else propagates to the caller.
    try {
        step();
        return true;
    } catch (const std::exception &error) {
        ShowMessage(QString::fromUtf8(error.what()), mkError);
        return false;
    }
}

int TDataModuleMain::ShowMessage(const QString &text, MessageKind kind)
{
    if (m_messageHandler)
        return m_messageHandler(text, kind);
    QTextStream(stderr) << text << Qt::endl;
    // Without a handler, confirmations answer 2 (Cancel), so nothing is confirmed in headless
    // runs; plain messages and errors answer 1 (OK).
    return kind == mkPlain || kind == mkError ? 1 : 2;
}

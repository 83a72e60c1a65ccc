// Local cache of the data module: opening the data, table preparation, snapshot and blobs.
#include "UnitDataModuleMain.h"

#include "BlobClient.h"
#include "CloudNames.h"
#include "DataError.h"
#include "LocalTableSchema.h"
#include "OwnerOnlyAccess.h"
#include "StepTrace.h"
#include "SyncStateTable.h"
#include "TDataSet.h"
#include "TFDConnection.h"
#include "TFDSQLiteBackup.h"
#include "TFDTable.h"
#include "TFields.h"
#include "TableClient.h"
#include "ZipArchive.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QTemporaryDir>

#include <stdexcept>

namespace {
const QString SnapshotContainer = QStringLiteral("lastdb");
const QString FileBlobContainer = QStringLiteral("blob");

QByteArray ReadFileBytes(const QString &fileName)
{
    if (fileName.isEmpty())
        return {};
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("No se puede leer el archivo %1").arg(fileName).toStdString());
    return file.readAll();
}

void WriteFileBytes(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error(QStringLiteral("No se puede escribir el archivo %1").arg(fileName).toStdString());
}

void RemoveFile(const QString &fileName)
{
    if (QFileInfo::exists(fileName) && !QFile::remove(fileName))
        throw std::runtime_error(QStringLiteral("No se puede borrar el archivo %1").arg(fileName).toStdString());
}

// Copies of a damaged file kept beside it.
constexpr int KeptAside = 3;

// Removes all but the newest copies set aside from fileName (their names end in the time they were set aside).
void PruneSetAside(const QString &fileName)
{
    const QFileInfo file(fileName);
    QStringList copies = file.dir().entryList({file.fileName() + QStringLiteral(".damaged-*")}, QDir::Files, QDir::Name);
    while (copies.size() > KeptAside)
        QFile::remove(file.dir().filePath(copies.takeFirst()));
}

// Moves a damaged database file out of the way, beside itself; answers its new name. Deleted only when it
// cannot be moved.
QString SetAside(const QString &fileName)
{
    const QString aside =
        fileName + QStringLiteral(".damaged-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmsszzz"));
    if (QFile::rename(fileName, aside)) {
        PruneSetAside(fileName);
        return aside;
    }
    RemoveFile(fileName);
    return QString();
}

// SQL that takes out of a copy of the cache what was edited on this device outside the cloud write path
// (SQL window, scripts), with its synchronisation record: the copy then holds cloud rows only, and the
// next opening from it pulls those tables whole.
QString LocalEditsLeftOut(TFDConnection *connection)
{
    const QStringList edited = connection->LocallyEditedTables();
    if (edited.isEmpty())
        return QString();
    QString sql;
    auto lock = connection->lock();
    SqlStatement objects = connection->Prepare(QStringLiteral(
        "SELECT type, name FROM sqlite_master WHERE type IN ('table', 'view') AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"));
    while (objects.step()) {
        const QString name = objects.column(1).toString();
        if (edited.contains(name.toUpper()))
            sql += QStringLiteral("DROP %1 IF EXISTS %2;\n")
                       .arg(objects.column(0).toString() == QLatin1String("view") ? QStringLiteral("VIEW") : QStringLiteral("TABLE"),
                            TFDConnection::QuoteName(name));
    }
    if (!edited.contains(SyncStateTable::TableName) && connection->GetTableNames().contains(SyncStateTable::TableName))
        sql += QStringLiteral("DELETE FROM %1 WHERE upper(TableName) NOT IN "
                              "(SELECT upper(name) FROM sqlite_master WHERE type = 'table');\n")
                   .arg(SyncStateTable::TableName);
    return sql;
}
}

void TDataModuleMain::OpenQueries()
{
    stopSynchronisation();
    {
        const std::lock_guard<std::mutex> oneAtATime(m_schemaMutex);
        m_columnsLookedUp.clear();
    }
    // The connection closes here, where its datasets live; the snapshot is fetched and restored on a
    // thread of its own, the windows painted meanwhile.
    FDConnectionLocal->Close();
    QString damage;
    awaitWork([this, &damage] {
        DownloadLastDB();
        StepTrace::mark(QStringLiteral("snapshot download and unzip"));
        damage = restoreSnapshot();
        StepTrace::mark(QStringLiteral("snapshot restore"));
    });
    if (!damage.isEmpty())
        setAsideDamagedSnapshot(damage);
    QStringList tables;
    for (const auto &table : tableDataSets())
        tables << table.first;
    // A cache of another partition is dropped before anything of it is read, whoever signed in last.
    SyncStateTable state(FDConnectionLocal);
    if (state.holdsOtherPartition(sPartitionKey, tables)) {
        DeleteCacheLocalSQL();
        m_snapshotDownloaded = false;
    }
    state.create();
    m_cacheChanged = false;
    m_synchronising = true;

    for (const auto &[name, dataSet] : tableDataSets())
        PopulateFromLocalSQL(name, dataSet);

    bOnExecute = true;
    FDSQLiteBackup->setTag(0);
    // Every table is pulled at once, each on a thread of its own; the sign-in goes on once the settings,
    // the scripts and the field definitions are in, the other tables and the hand-back follow.
    QList<QPair<QString, TDataSet *>> pulls;
    for (const auto &[name, dataSet] : tableDataSets()) {
        pulls.append({name, dataSet});
        m_pendingPulls.insert(name);
    }
    const std::atomic<bool> *stop = &m_synchronisation.stop;
    startWork(m_synchronisation, [this, pulls, stop] {
        pullTables(pulls, stop);
        if (!stop->load())
            handBack(stop);
    });
    awaitPulls({QStringLiteral("CONFIGURACION"), QStringLiteral("SCRIPTS"), QStringLiteral("CAMPOS")});
}

QString TDataModuleMain::restoreSnapshot()
{
    const QString snapshot = sPath + QStringLiteral("DB.db");
    if (!QFileInfo::exists(snapshot)) {
        m_snapshotDownloaded = false;
        return QString();
    }
    try {
        FDSQLiteBackup->Restore(snapshot, FDConnectionLocal);
        return FDConnectionLocal->IntegrityProblem();
    } catch (const DataError &e) {
        return e.message();
    }
}

void TDataModuleMain::setAsideDamagedSnapshot(const QString &damage)
{
    // Nothing of a damaged copy is kept: every table is made again and pulled whole.
    FDConnectionLocal->Close();
    const QString aside = SetAside(sPath + QStringLiteral("DB.db"));
    const QString copy = m_snapshotDownloaded ? QStringLiteral("La copia de la caché guardada en la nube")
                                              : QStringLiteral("La copia de la caché de este equipo");
    ShowMessage(QStringLiteral("%1 estaba dañada (%2). %3Todos sus datos se traen de nuevo de la nube.")
                    .arg(copy, damage,
                         aside.isEmpty() ? QString()
                                         : QStringLiteral("Se ha apartado como «%1». ").arg(QFileInfo(aside).fileName())));
    m_snapshotDownloaded = false;
}

void TDataModuleMain::stopSynchronisation()
{
    stopLatePulls();
    stopWork(m_synchronisation);
    // A stopped synchronisation hands nothing back: its report goes with it.
    m_synchronising = false;
    m_syncReport.clear();
    m_pendingPulls.clear();
    m_pullReaders.clear();
    if (m_pullWait)
        m_pullWait->quit();
}

void TDataModuleMain::handBack(const std::atomic<bool> *stop)
{
    m_synchronising = false;
    const QString snapshot = sPath + QStringLiteral("DB.db");
    const bool complete = m_syncReport.isComplete();
    // A cache that did not change since its cloud snapshot is neither saved nor uploaded again.
    const bool changed = m_cacheChanged || !m_snapshotDownloaded;
    QString failure;
    if (changed || !QFileInfo::exists(snapshot)) {
        try {
            SaveSnapshotFile();
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        }
    }
    // A cache known to be incomplete stays on this machine: another device would take it as whole.
    if (failure.isEmpty() && complete && changed) {
        try {
            uploadSnapshot(stop);
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        }
    }
    runOnMainThread(
        [this, complete, failure] {
            bOnExecute = false;
            FDSQLiteBackup->setTag(1);
            const QString unreadable = m_syncReport.unreadableMessage();
            QStringList problems;
            if (!complete)
                problems << m_syncReport.incompleteMessage()
                                + QStringLiteral("\nLa copia de la caché no se ha subido a la nube.");
            if (!failure.isEmpty())
                problems << QStringLiteral("No se pudo guardar la copia de la caché en la nube: %1").arg(failure);
            m_syncReport.clear();
            if (!unreadable.isEmpty())
                ShowMessage(unreadable);
            if (!problems.isEmpty()) {
                const QString message = problems.join(QLatin1Char('\n'));
                emit synchronisationFailed(message);
                ShowMessage(message);
            }
            StepTrace::mark(QStringLiteral("hand-back"));
            emit synchronisationFinished();
        },
        stop);
}

void TDataModuleMain::SaveSnapshotFile()
{
    const std::lock_guard<std::mutex> oneAtATime(m_snapshotFileMutex);
    FDSQLiteBackup->Backup(FDConnectionLocal, sPath + QStringLiteral("DB.db"), LocalEditsLeftOut(FDConnectionLocal));
}

void TDataModuleMain::PopulateFromLocalSQL(const QString &TableName, TFDTable *pDS)
{
    GetFieldDefs(TableName, pDS);
    StepTrace::mark(QStringLiteral("prepare local tables"));
    pDS->setTableName(TableName);
    pDS->setTag(0);
    pDS->Open();
    StepTrace::mark(QStringLiteral("open datasets"));
}

void TDataModuleMain::GetFieldDefs(const QString &TableName, TFDTable *pDS)
{
    const bool isNew = !FDConnectionLocal->GetTableNames().contains(TableName);

    const CloudRow *schema = LocalTableSchema::rowOf(ListSchemas, TableName);
    CloudRow templateRow;
    if (!schema) {
        TableClient client(AzureConnectionInfo);
        const std::optional<CloudRow> stored
            = client.readEntity(CloudNames::SchemaTable, CloudNames::TemplateAccount, TableName.toUpper());
        if (!stored)
            throw std::out_of_range(
                QStringLiteral("No hay definición de la tabla %1 en la plantilla").arg(TableName).toStdString());
        templateRow = *stored;
        CloudRow copy;
        for (const CloudColumn &column : templateRow.columns) {
            if (column.name == CloudNames::PartitionKey)
                copy.setColumn(column.name, sPartitionKey);
            else if (column.name == CloudNames::RowKey)
                copy.setColumn(column.name, TableName.toUpper());
            else if (column.name != CloudNames::Timestamp)
                copy.setColumn(column.name, column.value);
        }
        client.insertEntity(CloudNames::SchemaTable, copy);
        schema = &templateRow;
    }

    if (isNew) {
        LocalTableSchema::create(FDConnectionLocal, TableName, *schema);
        pDS->setTableName(TableName);
        m_cacheChanged = true;
        return;
    }
    pDS->setTableName(TableName);
    // The columns are read from the table's definition: opening the dataset would read all its rows.
    const QStringList added = LocalTableSchema::extend(FDConnectionLocal, TableName, *schema);
    if (!added.isEmpty()) {
        // Rows cached before the columns were known lack their values: the table's next pull brings them.
        SyncStateTable(FDConnectionLocal).markUnfilled(TableName, added);
        m_cacheChanged = true;
    }
    pDS->Close();
}

void TDataModuleMain::qUpdateDatabase()
{
    Configuracion->Close();
    Configuracion->Open();
    Configuracion->Edit();
    Configuracion->Post();
}

void TDataModuleMain::DownloadLastDB()
{
    const QString archive = sPath + QStringLiteral("DB.zip");
    RemoveFile(archive);
    QByteArray bytes;
    m_snapshotDownloaded = false;
    BlobClient client(AzureConnectionInfo);
    if (!client.getBlob(SnapshotContainer, sPartitionKey, bytes))
        return;
    WriteFileBytes(archive, bytes);
    OwnerOnlyAccess::restrictFile(archive);
    // The archive comes from the cloud and the data folder may be the program's own: of what it holds,
    // only the database is taken.
    const QTemporaryDir unpacked(sPath + QStringLiteral("temp/snapshot-XXXXXX"));
    if (!unpacked.isValid() || !DoUnzip(archive, unpacked.path()))
        return;
    const QString database = unpacked.filePath(QStringLiteral("DB.db"));
    const QString snapshot = sPath + QStringLiteral("DB.db");
    if (!QFileInfo(database).isFile())
        return;
    RemoveFile(snapshot);
    OwnerOnlyAccess::restrictFile(database);
    m_snapshotDownloaded = QFile::rename(database, snapshot);
}

void TDataModuleMain::UploadLastDB()
{
    uploadSnapshot(nullptr);
}

void TDataModuleMain::uploadSnapshot(const std::atomic<bool> *stop)
{
    DoZip(sPath + QStringLiteral("DB.db"));
    const QByteArray bytes = ReadFileBytes(sPath + QStringLiteral("DB.zip"));
    BlobClient client(AzureConnectionInfo, [stop] { return stop && stop->load(); });
    client.putBlockBlob(SnapshotContainer, sPartitionKey, bytes,
                        {{QByteArrayLiteral("x-ms-blob-content-type"), QByteArrayLiteral("application/zip")}});
}

void TDataModuleMain::DeleteCacheLocalSQL()
{
    stopSynchronisation();
    if (FDConnectionLocal->Connected())
        FDConnectionLocal->Close();
    RemoveFile(sPath + QStringLiteral("DB.db"));
    BlobClient client(AzureConnectionInfo);
    client.deleteBlob(SnapshotContainer, sPartitionKey);
}

bool TDataModuleMain::DoZip(const QString &sFile)
{
    try {
        const QFileInfo info(sFile);
        const QString name = info.fileName();
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        const QString archive = info.dir().filePath((dot >= 0 ? name.left(dot) : name) + QStringLiteral(".zip"));
        RemoveFile(archive);
        ZipArchive::zipFile(sFile, archive);
        OwnerOnlyAccess::restrictFile(archive);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

bool TDataModuleMain::DoUnzip(const QString &sFile, const QString &sExtractDir)
{
    try {
        ZipArchive::extractAll(sFile, sExtractDir.isEmpty() ? QFileInfo(sFile).absolutePath() : sExtractDir);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

QString TDataModuleMain::UploadBlob(const QString &sFileName)
{
    const QByteArray bytes = ReadFileBytes(sFileName);
    const QString name = sPartitionKey + QLatin1Char('/') + GenRowOrderedDesc();
    BlobClient client(AzureConnectionInfo);
    return client.putBlockBlob(FileBlobContainer, name, bytes) ? name : QString();
}

QString TDataModuleMain::DownloadBlob(const QString &sBlobId, const QString &sFileName)
{
    QByteArray bytes;
    BlobClient client(AzureConnectionInfo);
    if (!client.getBlob(FileBlobContainer, sBlobId, bytes))
        return QString();
    WriteFileBytes(sFileName, bytes);
    return sFileName;
}

QString TDataModuleMain::DeleteBlob(const QString &sBlobId)
{
    BlobClient client(AzureConnectionInfo);
    return client.deleteBlob(FileBlobContainer, sBlobId) ? sBlobId : QString();
}

QString TDataModuleMain::GetBase64_HMAC_SHA256(const QString &AKey, const QString &AStr)
{
    const QByteArray key = QByteArray::fromBase64(AKey.toLatin1());
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(AStr.toUtf8(), key, QCryptographicHash::Sha256).toBase64());
}

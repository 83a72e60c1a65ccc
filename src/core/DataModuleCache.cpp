// Local cache of the data module: opening the data, table preparation, snapshot and blobs.
#include "UnitDataModuleMain.h"

#include "BlobClient.h"
#include "DataError.h"
#include "SchemaColumnType.h"
#include "TDataSet.h"
#include "TFDConnection.h"
#include "TFDSQLiteBackup.h"
#include "TFDTable.h"
#include "TFields.h"
#include "TableClient.h"
#include "ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QThread>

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
}

void TDataModuleMain::OpenQueries()
{
    DownloadLastDB();
    FDConnectionLocal->Close();
    const QString snapshot = sPath + QStringLiteral("DB.db");
    if (QFileInfo::exists(snapshot)) {
        try {
            FDSQLiteBackup->Restore(snapshot, FDConnectionLocal);
        } catch (const DataError &) {
            RemoveFile(snapshot);
        }
    }
    for (const auto &[name, dataSet] : tableDataSets())
        PopulateFromLocalSQL(name, dataSet);

    QueryEntities(QStringLiteral("CONFIGURACION"), Configuracion);
    QueryEntities(QStringLiteral("SCRIPTS"), Scripts);
    QueryEntities(QStringLiteral("CAMPOS"), Campos);

    bOnExecute = true;
    FDSQLiteBackup->setTag(0);
    const QList<QPair<QString, TDataSet *>> background = {
        {QStringLiteral("CUENTAS"), Cuentas},     {QStringLiteral("DIARIO"), Diario},
        {QStringLiteral("CONCEPTOS"), Conceptos}, {QStringLiteral("REMITENTES"), Remitentes},
        {QStringLiteral("INFORMES"), Informes},   {QStringLiteral("DIARIOPROGRAMADO"), DiarioProgramado},
        {QStringLiteral("PERIODICIDAD"), Periodicidad}};
    QThread *worker = QThread::create([this, background] {
        for (const auto &[name, dataSet] : background) {
            try {
                QueryEntities(name, dataSet);
            } catch (const std::exception &) {
                // A table that cannot be read locally is left as it is; the others still come.
            }
        }
        QMetaObject::invokeMethod(this, [this] { handBack(); }, Qt::BlockingQueuedConnection);
    });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

void TDataModuleMain::handBack()
{
    QString failure;
    try {
        FDSQLiteBackup->Backup(FDConnectionLocal, sPath + QStringLiteral("DB.db"));
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    bOnExecute = false;
    if (failure.isEmpty()) {
        try {
            UploadLastDB();
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        }
    }
    FDSQLiteBackup->setTag(1);
    if (!failure.isEmpty()) {
        emit synchronisationFailed(failure);
        ShowMessage(QStringLiteral("No se pudo guardar la copia de la caché en la nube: %1").arg(failure));
    }
    emit synchronisationFinished();
}

void TDataModuleMain::PopulateFromLocalSQL(const QString &TableName, TFDTable *pDS)
{
    GetFieldDefs(TableName, pDS);
    pDS->setTableName(TableName);
    pDS->setTag(0);
    pDS->Open();
}

void TDataModuleMain::GetFieldDefs(const QString &TableName, TFDTable *pDS)
{
    const bool isNew = !FDConnectionLocal->GetTableNames().contains(TableName);

    const CloudRow *schema = nullptr;
    for (const CloudRow &row : ListSchemas) {
        if (row.value(QStringLiteral("RowKey")).toUpper() == TableName.toUpper())
            schema = &row;
    }
    CloudRow templateRow;
    if (!schema) {
        TableClient client(AzureConnectionInfo);
        const QList<CloudRow> rows =
            client.queryEntities(QStringLiteral("schema"),
                                 QStringLiteral("PartitionKey eq 'tulp' and RowKey  eq '") + TableName.toUpper() + QLatin1Char('\''),
                                 1000).rows;
        if (rows.isEmpty())
            throw std::out_of_range(
                QStringLiteral("No hay definición de la tabla %1 en la plantilla").arg(TableName).toStdString());
        templateRow = rows.first();
        CloudRow copy;
        for (const CloudColumn &column : templateRow.columns) {
            if (column.name == QLatin1String("PartitionKey"))
                copy.setColumn(column.name, sPartitionKey);
            else if (column.name == QLatin1String("RowKey"))
                copy.setColumn(column.name, TableName.toUpper());
            else if (column.name != QLatin1String("Timestamp"))
                copy.setColumn(column.name, column.value);
        }
        client.insertEntity(QStringLiteral("SCHEMA"), copy);
        schema = &templateRow;
    }

    if (isNew) {
        QString sql = QStringLiteral("CREATE TABLE ") + TableName + QStringLiteral("(\r\n");
        for (const CloudColumn &column : schema->columns)
            sql += column.name + QLatin1Char(' ') + SchemaColumnType::forColumn(column.name, column.value) + QStringLiteral(",\r\n");
        sql += QStringLiteral("PRIMARY KEY(`ROWKEY`))\r\n");
        FDConnectionLocal->ExecSQL(sql);
        pDS->setTableName(TableName);
        return;
    }
    pDS->setTableName(TableName);
    pDS->Open();
    for (const CloudColumn &column : schema->columns) {
        if (!pDS->FindField(column.name))
            FDConnectionLocal->ExecSQL(QStringLiteral("ALTER TABLE [") + TableName + QStringLiteral("] ADD COLUMN \r\n[")
                                       + column.name + QStringLiteral("] ") + SchemaColumnType::forColumn(column.name, column.value)
                                       + QStringLiteral("\r\n"));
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
    BlobClient client(AzureConnectionInfo);
    if (!client.getBlob(SnapshotContainer, sPartitionKey, bytes))
        return;
    WriteFileBytes(archive, bytes);
    if (QFileInfo::exists(archive))
        DoUnzip(archive, QString());
}

void TDataModuleMain::UploadLastDB()
{
    DoZip(sPath + QStringLiteral("DB.db"));
    const QByteArray bytes = ReadFileBytes(sPath + QStringLiteral("DB.zip"));
    BlobClient client(AzureConnectionInfo);
    client.putBlockBlob(SnapshotContainer, sPartitionKey, bytes,
                        {{QByteArrayLiteral("x-ms-blob-content-type"), QByteArrayLiteral("application/zip")}});
}

void TDataModuleMain::DeleteCacheLocalSQL()
{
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

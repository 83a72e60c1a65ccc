// Times a full first pull of many journal rows into an empty cache against fetching the same pages
// with no processing, and the hand-back (backup, zip, upload) of the result.
#include "CloudTestEnvironment.h"
#include "LocalCloudStore.h"
#include "CurlSession.h"
#include "DataModuleFixture.h"
#include "SharedKeySigner.h"
#include "StorageEndpoint.h"
#include "TFDConnection.h"
#include "TFDSQLiteBackup.h"
#include "TFDTable.h"
#include "TableClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUrl>

#include <algorithm>

namespace {
QTextStream out(stdout);

void seedRows(const QString &user, int count)
{
    TableClient client(LocalCloudStore::settings());
    for (int i = 0; i < count; ++i) {
        CloudRow row;
        row.setColumn(QStringLiteral("PartitionKey"), user);
        row.setColumn(QStringLiteral("RowKey"), QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0')));
        row.setColumn(QStringLiteral("ID_DIARIO"), QStringLiteral("%1").arg(i, 10, 10, QLatin1Char('0')));
        row.setColumn(QStringLiteral("Fecha"), QStringLiteral("2021-03-05T00:00:00.000Z"), QStringLiteral("Edm.DateTime"));
        row.setColumn(QStringLiteral("ID_CUENTAS"), QStringLiteral("Banco"));
        row.setColumn(QStringLiteral("REMITENTESNombre"), QStringLiteral("Supermercado del barrio"));
        row.setColumn(QStringLiteral("CONCEPTOSConcepto"), QStringLiteral("Compra semanal"));
        row.setColumn(QStringLiteral("CONCEPTOSDetalle"), QStringLiteral("Fruta, verdura y pan"));
        row.setColumn(QStringLiteral("Importe"), QString::number(-(i % 500) - 0.25, 'f', 2), QStringLiteral("Edm.Double"));
        row.setColumn(QStringLiteral("Punteado"), QStringLiteral("false"), QStringLiteral("Edm.Boolean"));
        client.insertEntity(QStringLiteral("DIARIO"), row);
    }
}

// The same paged requests as a pull, bodies discarded.
qint64 rawFetch(const QString &user)
{
    const CloudSettings settings = LocalCloudStore::settings();
    StorageEndpoint endpoint(settings.tableEndpoint);
    SharedKeySigner signer(settings.accountName, settings.accountKey);
    CurlSession session(CurlSession::Limits{10, 120, 60});
    QElapsedTimer timer;
    timer.start();
    QByteArray nextPartition, nextRow;
    do {
        QByteArray query = "$filter=" + QUrl::toPercentEncoding(QStringLiteral("PartitionKey eq '%1'").arg(user)) + "&$top=1000";
        if (!nextRow.isEmpty())
            query += "&NextPartitionKey=" + QUrl::toPercentEncoding(QString::fromUtf8(nextPartition))
                     + "&NextRowKey=" + QUrl::toPercentEncoding(QString::fromUtf8(nextRow));
        const QByteArray date = SharedKeySigner::httpDate(QDateTime::currentDateTimeUtc());
        const QList<QByteArray> headers{"x-ms-date: " + date, "x-ms-version: 2021-12-02",
                                        "Accept: application/json;odata=minimalmetadata", "DataServiceVersion: 3.0",
                                        "MaxDataServiceVersion: 3.0;NetFx",
                                        "Authorization: " + signer.tableAuthorization("GET", {}, date, endpoint.path("DIARIO()"))};
        const auto response = session.perform("GET", endpoint.url("DIARIO()", query), headers, {}, QStringLiteral("bench"));
        nextPartition = response.header("x-ms-continuation-NextPartitionKey");
        nextRow = response.header("x-ms-continuation-NextRowKey");
    } while (!nextRow.isEmpty());
    return timer.elapsed();
}
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 20000;
    if (!LocalCloudStore::settings().isComplete()) {
        out << "The local cloud store is not configured (source the services.env of scripts/services.sh)" << Qt::endl;
        return 2;
    }
    CloudTestEnvironment::ensureTemplate();
    const QString user = LocalCloudStore::uniqueName(QStringLiteral("bench"));
    CloudTestEnvironment::addUser(user, QStringLiteral("pw"));
    out << "seeding " << rows << " journal rows..." << Qt::endl;
    seedRows(user, rows);

    QList<qint64> raw, pull, handBack;
    for (int run = 0; run < 3; ++run) {
        raw << rawFetch(user);
        QTemporaryDir data;
        DataModuleFixture fixture(data.path());
        fixture->sPartitionKey = user;
        fixture->PopulateFromLocalSQL(QStringLiteral("DIARIO"), fixture->Diario);
        QElapsedTimer timer;
        timer.start();
        fixture->QueryEntities(QStringLiteral("DIARIO"), fixture->Diario);
        pull << timer.elapsed();
        if (fixture.count(QStringLiteral("SELECT COUNT(*) FROM DIARIO")) != rows) {
            out << "the pull did not bring every row" << Qt::endl;
            return 1;
        }
        timer.restart();
        fixture->FDSQLiteBackup->Backup(fixture->FDConnectionLocal, fixture->sPath + QStringLiteral("DB.db"));
        fixture->UploadLastDB();
        handBack << timer.elapsed();
    }
    const qint64 bestRaw = *std::min_element(raw.begin(), raw.end());
    const qint64 bestPull = *std::min_element(pull.begin(), pull.end());
    out << "raw page fetch:  " << bestRaw << " ms (best of 3)" << Qt::endl;
    out << "full first pull: " << bestPull << " ms (best of 3)" << Qt::endl;
    out << "ratio:           " << QString::number(double(bestPull) / double(bestRaw), 'f', 2) << Qt::endl;
    out << "hand-back:       " << *std::min_element(handBack.begin(), handBack.end()) << " ms (backup, zip, upload)" << Qt::endl;
    return 0;
}

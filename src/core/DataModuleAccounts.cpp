// Accounts and sign-in of the data module.
#include "UnitDataModuleMain.h"

#include "CloudError.h"
#include "CloudNames.h"
#include "CloudRowWriter.h"
#include "StepTrace.h"
#include "TFDTable.h"
#include "TField.h"
#include "TableClient.h"
#include "TableFilter.h"
#include "WaitingCalls.h"

#include <QEventLoop>
#include <QLocale>
#include <QThread>

#include <exception>
#include <thread>

namespace {
// Scrambling key of the remembered sign-in: 64 printable ASCII characters, fixed for good.
constexpr char ScrambleKey[] = "k7#Qm2!xR9@vL4$zT8%nW3^bY6&cH1*pJ5(sF0)gD-uA=eK+iO[tM]rN{yB}wZ;q";
static_assert(sizeof(ScrambleKey) - 1 == 64, "the scrambling key has 64 characters");

TableFilter userFilter(const QString &user)
{
    return TableFilter::equal(CloudNames::PartitionKey, user);
}

QString moneyFormat(int decimals)
{
    return QStringLiteral("#,##0.") + QString(qMax(0, decimals), QLatin1Char('0')) + QLatin1Char(' ')
           + QLocale().currencySymbol() + QStringLiteral(";;\"\"");
}
}

bool TDataModuleMain::Login(const QString &sUser, const QString &sPass, const QString &sLastLogin)
{
    sWLUser.clear();
    if ((sUser + sPass).contains(QLatin1Char('\'')))
        return false;
    if (SignInAttempts.waitMsecs() > 0)
        return false;
    // The previous sign-in's synchronisation ends before the signed-in state changes under it.
    stopSynchronisation();

    // A new account's first session starts with its settings, schemas, scripts, reports and periodicities:
    // their copy ends before the schema rows are read.
    waitForSeeding(sUser);
    // The store's answers are awaited with the windows painted.
    const bool templateAccess = sUser == CloudNames::TemplateAccount && !sTemplatePass.isEmpty() && sPass == sTemplatePass;
    bool accepted = false;
    QList<CloudRow> schemas;
    awaitWork([&] {
        // The schema rows travel beside the check and are kept only for an accepted user.
        std::exception_ptr schemaFailure;
        std::thread schemaRead([&] {
            try {
                schemas = readSchemaRows(sUser, AzureConnectionInfo);
            } catch (...) {
                schemaFailure = std::current_exception();
            }
        });
        try {
            TableClient client(AzureConnectionInfo);
            const auto page = client.queryEntities(
                CloudNames::UsersTable, userFilter(sUser).andAlso(TableFilter::equal(QStringLiteral("Pass"), sPass)).text(), 1000);
            accepted = !page.rows.isEmpty() || templateAccess;
        } catch (...) {
            schemaRead.join();
            throw;
        }
        schemaRead.join();
        if (accepted && schemaFailure)
            std::rethrow_exception(schemaFailure);
    });
    bEdit = !(sUser == CloudNames::TemplateAccount && sPass == CloudNames::TemplateAccount);
    if (!accepted) {
        SignInAttempts.failed();
        return false;
    }
    SignInAttempts.succeeded();
    sPartitionKey = sUser;

    ListSchemas = schemas;
    if (!sLastLogin.isEmpty() && sLastLogin != sUser)
        DeleteCacheLocalSQL();
    StepTrace::mark(QStringLiteral("sign-in check and schemas"));
    OpenQueries();
    sWLUser = sUser;

    const auto decimals = [this](const char *column) {
        if (!Configuracion->Active() || Configuracion->IsEmpty())
            return 0;
        TField *field = Configuracion->FindField(QString::fromLatin1(column));
        return field ? field->AsInteger() : 0;
    };
    sMoneyFormat = moneyFormat(decimals("DecimalesMoneda"));
    sMoneyTotalFormat = moneyFormat(decimals("DecimalesTotalMoneda"));
    sPercent2d = QStringLiteral("#0.## %;;\"\"");
    return true;
}

QString TDataModuleMain::FindPassFromUser(const QString &sUser)
{
    if (sUser.contains(QLatin1Char('\'')))
        return QString();
    TableClient client(AzureConnectionInfo);
    const auto page = client.queryEntities(CloudNames::UsersTable, userFilter(sUser).text(), 1000);
    return page.rows.isEmpty() ? QString() : page.rows.first().value(QStringLiteral("Pass"));
}

QString TDataModuleMain::CreateAccount(const QString &sUser, const QString &sPass)
{
    if ((sUser + sPass).contains(QLatin1Char('\'')))
        return QString();
    bOnProcess = true;
    {
        CloudRow row;
        row.setColumn(CloudNames::PartitionKey, sUser);
        row.setColumn(CloudNames::RowKey, sUser);
        row.setColumn(QStringLiteral("Pass"), sPass);
        // A lost answer is settled by reading the row back: an account the store took is seeded.
        CloudWriteResult result;
        const CloudSettings settings = AzureConnectionInfo;
        m_waitingCalls->run([&](const std::atomic<bool> &stop) {
            result = CloudRowWriter(settings, [&stop] { return stop.load(); })
                         .write(CloudNames::UsersTable, CloudRowWriter::Operation::Insert, row, QString());
        });
        if (result.outcome == CloudWriteResult::NotWritten || result.outcome == CloudWriteResult::Unknown)
            throw CloudError(result.message(), 0, result.outcome == CloudWriteResult::Unknown);
    }
    // Seedings that have ended are let go; this one stops with the module.
    std::erase_if(m_seedings, [this](const std::unique_ptr<Seeding> &seeding) {
        if (!seeding->work.thread->isFinished())
            return false;
        stopWork(seeding->work);
        return true;
    });
    Seeding &seeding = *m_seedings.emplace_back(std::make_unique<Seeding>());
    seeding.user = sUser;
    const std::atomic<bool> *stop = &seeding.work.stop;
    startWork(seeding.work, [this, sUser, stop] {
        // The settings row names the new account by its user name, not as the template.
        const std::function<void(CloudRow &)> ownSettings = [&sUser](CloudRow &row) {
            row.setColumn(QStringLiteral("Nombre"), sUser);
            row.setColumn(QStringLiteral("Email"), sUser);
        };
        for (const QString &table : {QStringLiteral("CONFIGURACION"), CloudNames::SchemaTable, QStringLiteral("SCRIPTS"),
                                     QStringLiteral("INFORMES"), QStringLiteral("PERIODICIDAD")}) {
            if (stop->load())
                return;
            const bool settings = table == QLatin1String("CONFIGURACION");
            copyPartition(table, CloudNames::TemplateAccount, sUser, stop, settings ? ownSettings : nullptr);
        }
        runOnMainThread([this] { bOnProcess = false; }, stop);
    });
    return QString();
}

void TDataModuleMain::waitForSeeding(const QString &user)
{
    for (const std::unique_ptr<Seeding> &seeding : m_seedings) {
        if (seeding->user != user)
            continue;
        // The seeding hands each table copy over to this thread: the loop runs those calls.
        QEventLoop loop;
        connect(seeding->work.thread, &QThread::finished, &loop, &QEventLoop::quit);
        if (!seeding->work.thread->isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
}

QString TDataModuleMain::EncodeDecode(const QString &Stri)
{
    QString result(Stri.size(), Qt::Uninitialized);
    for (int i = 0; i < Stri.size(); ++i)
        result[i] = QChar(char16_t(Stri.at(i).unicode() ^ char16_t(ScrambleKey[i % 64])));
    return result;
}

// The longest time the main thread goes without handling its events (a stall: the window neither paints
// nor answers) along each path a user takes, measured with a 5 ms timer on the main thread while the real
// windows are driven offscreen, over a journal of the given size in the local cloud store:
//  - a first sign-in on a device without a snapshot, the journal list opened while its pull runs, and the
//    hand-back (save, zip, upload) that follows;
//  - a second device's sign-in with the snapshot, then the journal list opened, a search run and cleared,
//    a new entry ("Crear", "Aceptar") and the posting of due scheduled entries.
// Each path's total time is given too. Medians of the runs (the machine is shared).
// Usage: bench_stalls [--rows 100k] [--runs 3] [--due 200] [--user NAME], with the services.env of
// scripts/services.sh sourced; QT_QPA_PLATFORM defaults to offscreen. --user names a user an earlier run
// seeded, with one row count.
#include "BenchJournal.h"
#include "BenchOptions.h"
#include "BenchSeries.h"
#include "BlobClient.h"
#include "CloudTestEnvironment.h"
#include "DataModuleFixture.h"
#include "DataModuleWidgets.h"
#include "LocalCloudStore.h"
#include "MainThreadStallMeter.h"
#include "MemoryCredentialStore.h"
#include "RecordActions.h"
#include "TableBatchWriter.h"
#include "TButton.h"
#include "TCheckBox.h"
#include "TFDSQLiteBackup.h"
#include "TwwCalendarEdit.h"
#include "TwwEdit.h"
#include "UnitFormLogin.h"
#include "UnitQDBFormDiario.h"
#include "UnitQDBFormListDiario.h"

#include <QApplication>
#include <QDate>
#include <QMap>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <memory>

namespace {
QTextStream out(stdout);
const QString Password = QStringLiteral("pw");

// Longest stall and total time of each path, by path, over the runs.
struct PathTimes {
    BenchSeries stall;
    BenchSeries total;
};
QMap<QString, PathTimes> results;
QStringList order;

void note(const QString &path, const MainThreadStallMeter::Result &result)
{
    if (!order.contains(path))
        order << path;
    results[path].stall.values << result.longestStallMs;
    results[path].total.values << result.totalMs;
    if (!result.finished)
        out << "  (" << path << " did not finish in time)" << Qt::endl;
}

// Signs in through the sign-in window, as a click on its button.
void signIn(const QString &path, const QString &user)
{
    MemoryCredentialStore credentials;
    // The window frees itself once it has closed.
    const QPointer<TFormLogin> login = new TFormLogin(nullptr, credentials);
    login->TimerClave->stop();
    login->show();
    login->EditUser->setText(user);
    login->EditPass->setText(Password);
    bool done = false;
    QObject::connect(login, &QDialog::finished, login, [&done] { done = true; });
    note(path, MainThreadStallMeter::measure([login] { login->ButtonLogon->click(); }, [&done] { return done; }));
    delete login.data();
}

void awaitHandBack(const QString &path, DataModuleFixture &module)
{
    note(path, MainThreadStallMeter::measure([] {}, [&module] { return module->FDSQLiteBackup->Tag() == 1; }));
}

TQDBFormListDiario *openJournal(const QString &path)
{
    TQDBFormListDiario *list = nullptr;
    note(path, MainThreadStallMeter::measure(
                   [&list] {
                       list = TForm::Create<TQDBFormListDiario>(nullptr);
                       list->resize(1200, 700);
                       list->show();
                       list->repaint();
                   },
                   [&list] { return list != nullptr; }));
    return list;
}

void firstDevice(const QString &user)
{
    // No snapshot in the cloud: the journal comes whole in the background.
    BlobClient(LocalCloudStore::settings()).deleteBlob(QStringLiteral("lastdb"), user);
    QTemporaryDir data;
    DataModuleFixture module(data.path());
    signIn(QStringLiteral("sign-in click, first device"), user);
    std::unique_ptr<TQDBFormListDiario> list(openJournal(QStringLiteral("journal list opened during its first pull")));
    awaitHandBack(QStringLiteral("rest of the first synchronisation, hand-back"), module);
}

void secondDevice(const QString &user, int due, int run)
{
    QTemporaryDir data;
    DataModuleFixture module(data.path());
    signIn(QStringLiteral("sign-in click, second device"), user);
    awaitHandBack(QStringLiteral("rest of the second device's synchronisation"), module);
    std::unique_ptr<TQDBFormListDiario> list(openJournal(QStringLiteral("journal list opened")));

    const auto search = [&list](const QString &path, const QString &text) {
        list->wwSearchBox->setText(text);
        note(path, MainThreadStallMeter::measure([&list] { list->TimerDelaySearch->start(0); },
                                                 [&list] { return !list->TimerDelaySearch->isActive(); }));
    };
    search(QStringLiteral("search for a counterparty"), QStringLiteral("Peña"));
    search(QStringLiteral("search cleared"), QString());

    // "Crear", a date and an amount, "Aceptar": the entry's id and its cloud write.
    auto *record = static_cast<TQDBFormDiario *>(list->pFormEdit.data());
    if (RecordActions::start(list.get(), list->DataSetInsert1)) {
        record->CheckBoxContinuo->setChecked(false);
        RecordActions::typeInto(record->wwCalendarEdit, QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
        RecordActions::typeInto(record->wwEditImporte, QStringLiteral("-12,5"));
        const int before = list->QueryMaster->RecordCount();
        note(QStringLiteral("\"Crear\" and \"Aceptar\""),
             MainThreadStallMeter::measure([record] { record->ButtonAceptar->click(); },
                                           [&list, before] { return list->QueryMaster->RecordCount() > before; }));
    }
    list.reset();

    // Due scheduled entries in the cloud, posted by the data module's periodic timer, which reads them
    // fresh from there.
    // Keys of their own in each process too, as a user may be reused.
    static const QString batch = LocalCloudStore::uniqueName(QStringLiteral("due"));
    QList<CloudRow> dueEntries;
    const QString dueDate = QDate::currentDate().addMonths(-1).toString(Qt::ISODate) + QStringLiteral("T00:00:00.000Z");
    for (int i = 0; i < due; ++i) {
        CloudRow entry;
        entry.setColumn(QStringLiteral("PartitionKey"), user);
        entry.setColumn(QStringLiteral("RowKey"), QStringLiteral("%1-%2-%3").arg(batch).arg(run).arg(i, 5, 10, QLatin1Char('0')));
        entry.setColumn(QStringLiteral("Fecha"), dueDate, QStringLiteral("Edm.DateTime"));
        entry.setColumn(QStringLiteral("Periodicidad"), QStringLiteral("Mensual"));
        entry.setColumn(QStringLiteral("CONCEPTOSConcepto"), QStringLiteral("Cuota"));
        entry.setColumn(QStringLiteral("Importe"), QStringLiteral("-10.0"), QStringLiteral("Edm.Double"));
        dueEntries << entry;
    }
    TableBatchWriter(LocalCloudStore::settings()).insert(QStringLiteral("DIARIOPROGRAMADO"), dueEntries);
    note(QStringLiteral("posting %1 due scheduled entries").arg(due),
         MainThreadStallMeter::measure([&module] { module->TimerCronTimer(); }, [] { return true; }));
}
}

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    DataModuleWidgets::Register();
    QStringList rest;
    const BenchOptions options = BenchOptions::parse(app.arguments(), {100000}, 3, &rest);
    const int due = rest.size() >= 2 && rest.at(0) == QLatin1String("--due") ? rest.at(1).toInt() : 200;
    if (!LocalCloudStore::settings().isComplete()) {
        out << LocalCloudStore::notConfigured << Qt::endl;
        return 2;
    }
    try {
        CloudTestEnvironment::ensureTemplate();
        for (const int rows : options.rows) {
            const QString user = options.user.isEmpty() ? LocalCloudStore::uniqueName(QStringLiteral("stall")) : options.user;
            if (options.user.isEmpty()) {
                CloudTestEnvironment::addUser(user, Password);
                out << "seeding " << rows << " journal rows for " << user << "..." << Qt::endl;
                QList<CloudRow> journal;
                for (int i = 0; i < rows; ++i)
                    journal << BenchJournal::cloudRow(user, i);
                TableBatchWriter(LocalCloudStore::settings()).insert(QStringLiteral("DIARIO"), journal);
                // A pull starts a little before the last complete one; rows written long before a sign-in
                // are outside that overlap, as they are here after this wait.
                QThread::sleep(31);
            }
            results.clear();
            order.clear();
            for (int run = 0; run < options.runs; ++run) {
                firstDevice(user);
                secondDevice(user, due, run);
            }
            out << Qt::endl << rows << " journal rows, median of " << options.runs << " runs" << Qt::endl;
            out << "  " << QStringLiteral("path").leftJustified(48) << "longest stall" << "        total" << Qt::endl;
            for (const QString &path : std::as_const(order))
                out << "  " << path.leftJustified(48) << milliseconds(results[path].stall.median())
                    << milliseconds(results[path].total.median(), 10) << Qt::endl;
        }
    } catch (const std::exception &e) {
        out << "failed: " << e.what() << Qt::endl;
        return 1;
    }
    return 0;
}

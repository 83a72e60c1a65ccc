// fondalia-admin: loads the template partition into a cloud store, and signs in headless to synchronise.
#include "IniFile.h"
#include "StepTrace.h"
#include "TemplateSeeder.h"
#include "TFDConnection.h"
#include "TFDSQLiteBackup.h"
#include "UnitDataModuleMain.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTextStream>

namespace {
QTextStream out(stdout);
QTextStream err(stderr);

// Reads the [Cloud] connection keys from cfg.ini in appDir and passes them through
// withEnvironment, so, as the error text in seed says, either cfg.ini or FONDALIA_* can supply
// them.
CloudSettings settingsFromCfg(const QString &appDir)
{
    const IniFile cfg(appDir + QStringLiteral("/cfg.ini"));
    CloudSettings settings;
    settings.accountName = cfg.ReadString(QStringLiteral("Cloud"), QStringLiteral("AccountName"));
    settings.accountKey = cfg.ReadString(QStringLiteral("Cloud"), QStringLiteral("AccountKey"));
    settings.tableEndpoint = cfg.ReadString(QStringLiteral("Cloud"), QStringLiteral("TableEndpoint"));
    settings.blobEndpoint = cfg.ReadString(QStringLiteral("Cloud"), QStringLiteral("BlobEndpoint"));
    return settings.withEnvironment();
}

// Exit status 2 means missing connection data and 0 means success; anything the seeder throws goes
// up to main, which prints it and returns 1.
int seed(const QString &appDir, const QString &seedDir, const QString &relayUrl)
{
    const CloudSettings settings = settingsFromCfg(appDir);
    if (!settings.isComplete()) {
        err << "Faltan los datos de conexión al almacenamiento (cfg.ini [Cloud] o FONDALIA_*)." << Qt::endl;
        return 2;
    }
    // The count includes the settings row added by load.
    const int rows = TemplateSeeder(settings, seedDir).load(relayUrl);
    out << "Plantilla cargada: " << rows << " filas." << Qt::endl;
    return 0;
}

// cfg.ini for the local store that the FONDALIA_* environment names: the whole file when there is none;
// otherwise only the store's connection keys, so that the remembered user and every other setting stay.
int configure(const QString &appDir, const QString &dataDir, const QString &templatePass)
{
    // Starts from empty settings, so only the environment can supply the connection; an existing
    // cfg.ini is not consulted for it.
    const CloudSettings settings = CloudSettings().withEnvironment();
    if (!settings.isComplete()) {
        err << "Faltan los datos de conexión al almacenamiento (FONDALIA_*)." << Qt::endl;
        return 2;
    }
    const QString file = appDir + QStringLiteral("/cfg.ini");
    // Checked before IniFile is constructed, because the data folder and template password are
    // written only into a new file.
    const bool fresh = !QFileInfo::exists(file);
    IniFile cfg(file);
    if (fresh) {
        if (!dataDir.isEmpty()) {
            // The data folder is created and stored as an absolute path with a trailing slash.
            QDir().mkpath(dataDir);
            cfg.WriteString(QStringLiteral("Directory"), QStringLiteral("Path"), QDir(dataDir).absolutePath() + QLatin1Char('/'));
        }
        if (!templatePass.isEmpty())
            cfg.WriteString(QStringLiteral("Server"), QStringLiteral("TemplatePass"), templatePass);
    }
    const QString cloud = QStringLiteral("Cloud");
    cfg.WriteString(cloud, QStringLiteral("AccountName"), settings.accountName);
    cfg.WriteString(cloud, QStringLiteral("AccountKey"), settings.accountKey);
    cfg.WriteString(cloud, QStringLiteral("TableEndpoint"), settings.tableEndpoint);
    cfg.WriteString(cloud, QStringLiteral("BlobEndpoint"), settings.blobEndpoint);
    // The Cloud keys are written on every run, replacing earlier values; nothing reaches the disk
    // until UpdateFile.
    cfg.UpdateFile();
    out << (fresh ? "cfg.ini escrito: " : "cfg.ini actualizado: ") << QDir::toNativeSeparators(file) << Qt::endl;
    return 0;
}

// Signs in through the data module without windows, waits for a running synchronisation to end,
// then prints each local table with its row count. Returns 1 when sign-in is refused, 3 when a
// synchronisation failure was signalled, otherwise 0.
int sync(const QString &appDir, const QString &user, const QString &pass, const QString &dataDir)
{
    TDataModuleMain module(nullptr, appDir);
    StepTrace::mark(QStringLiteral("process start, data module"));
    if (!dataDir.isEmpty()) {
        // Overrides the module's data path, with a trailing slash, and makes sure its temp
        // subfolder exists.
        module.sPath = QDir(dataDir).absolutePath() + QLatin1Char('/');
        QDir().mkpath(module.sPath + QStringLiteral("temp"));
    }
    // Every message the module would show goes to standard error and gets 1 as its answer, so no
    // dialog waits for input.
    module.setMessageHandler([](const QString &text, TDataModuleMain::MessageKind) {
        err << text << Qt::endl;
        return 1;
    });
    bool failed = false;
    // Connected before Login, so a failure signalled during sign-in is still caught.
    QObject::connect(&module, &TDataModuleMain::synchronisationFailed, [&failed] { failed = true; });
    const IniFile cfg(appDir + QStringLiteral("/cfg.ini"));
    // The [Server] Last value from cfg.ini is passed along with the credentials.
    if (!module.Login(user, pass, cfg.ReadString(QStringLiteral("Server"), QStringLiteral("Last")))) {
        err << "Acceso denegado" << Qt::endl;
        return 1;
    }
    // When the backup component's Tag is 1 the wait is skipped; otherwise a local event loop runs
    // until synchronisationFinished quits it, which lets the signals above arrive.
    if (module.FDSQLiteBackup->Tag() != 1) {
        QEventLoop loop;
        QObject::connect(&module, &TDataModuleMain::synchronisationFinished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    for (const QString &table : module.FDConnectionLocal->GetTableNames()) {
        // Table names are bracketed so that names with spaces or reserved words still work in the
        // query.
        const QVariant count = module.FDConnectionLocal->ExecSQLScalar(QStringLiteral("SELECT COUNT(*) FROM [%1]").arg(table));
        out << table << ' ' << count.toLongLong() << Qt::endl;
    }
    StepTrace::mark(QStringLiteral("row counts printed"));
    // An incomplete synchronisation, or a snapshot that was not stored, is a failure; its reason went
    // to standard error.
    return failed ? 3 : 0;
}
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("fondalia-admin"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Herramienta de administración de Fondalia Cloud.\n"
                                                    "  seed   carga la plantilla en el almacenamiento\n"
                                                    "  sync   inicia sesión sin ventanas y sincroniza la caché\n"
                                                    "  config escribe cfg.ini para el almacenamiento de FONDALIA_* (si ya\n"
                                                    "         existe, solo cambia los datos de conexión)"));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("seed | sync | config"));
    // The seed folder defaults to the FONDALIA_SEED_DIR string macro.
    parser.addOption({QStringLiteral("seed"), QStringLiteral("Carpeta de los archivos de filas."), QStringLiteral("dir"),
                      QStringLiteral(FONDALIA_SEED_DIR)});
    // The relay address defaults to the FONDALIA_RELAY_URL environment variable, and is empty when
    // that is unset.
    parser.addOption({QStringLiteral("relay-url"), QStringLiteral("Dirección del relé de correo (SendFromURL)."),
                      QStringLiteral("url"), qEnvironmentVariable("FONDALIA_RELAY_URL")});
    parser.addOption({QStringLiteral("user"), QStringLiteral("Usuario."), QStringLiteral("user")});
    parser.addOption({QStringLiteral("pass"), QStringLiteral("Contraseña."), QStringLiteral("pass")});
    parser.addOption({QStringLiteral("data"), QStringLiteral("Carpeta de datos."), QStringLiteral("dir")});
    parser.addOption({QStringLiteral("template-pass"),
                      QStringLiteral("Clave de acceso completo a la plantilla (config, solo al crear cfg.ini)."),
                      QStringLiteral("pass")});
    // cfg.ini is read and written in this folder, which is the executable's folder unless
    // overridden.
    parser.addOption({QStringLiteral("config-dir"), QStringLiteral("Carpeta de cfg.ini (por defecto la del programa)."),
                      QStringLiteral("dir"), QCoreApplication::applicationDirPath()});
    // process handles --help and parse errors itself by exiting.
    parser.process(app);
    const QStringList args = parser.positionalArguments();
    // value(0) gives an empty string when no command was given, which falls through to the help.
    const QString command = args.value(0);
    const QString appDir = parser.value(QStringLiteral("config-dir"));
    try {
        if (command == QLatin1String("seed"))
            return seed(appDir, parser.value(QStringLiteral("seed")), parser.value(QStringLiteral("relay-url")));
        if (command == QLatin1String("config"))
            return configure(appDir, parser.value(QStringLiteral("data")), parser.value(QStringLiteral("template-pass")));
        if (command == QLatin1String("sync")) {
            // Both options are required; an option given with an empty value still counts as set.
            if (!parser.isSet(QStringLiteral("user")) || !parser.isSet(QStringLiteral("pass"))) {
                err << "sync necesita --user y --pass" << Qt::endl;
                return 2;
            }
            return sync(appDir, parser.value(QStringLiteral("user")), parser.value(QStringLiteral("pass")),
                        parser.value(QStringLiteral("data")));
        }
    } catch (const std::exception &e) {
        // A std::runtime_error from the seed file parser or the seeder ends here with exit status
        // 1.
        err << QString::fromUtf8(e.what()) << Qt::endl;
        return 1;
    }
    // Reached for a missing or unknown command: prints the help and exits with status 2.
    parser.showHelp(2);
}

/*
 * Each fuzz entry point takes raw bytes, hands them to one parser or engine, and catches only the
 * error types listed for that entry, so any other exception or a crash reaches the fuzzer as a
 * finding. Shared fixtures are built on first use and kept for the whole process: a scratch
 * folder, a connection with a few sample rows, a journal table over that connection, and a one-row
 * parameter set. Repeated runs therefore reuse the fixtures, and an entry that changes one of them
 * puts it back. all() pairs each name with its entry, and find() looks an entry up by that name.
 */
#include "FuzzTargets.h"

#include "CloudError.h"
#include "DataError.h"
#include "EntityJsonReader.h"
#include "IniFile.h"
#include "ScriptCompileError.h"
#include "ScriptEngine.h"
#include "ScriptRuntimeError.h"
#include "TClientDataSet.h"
#include "TFDConnection.h"
#include "TFDTable.h"
#include "THtFireDacAdapter.h"
#include "THtReportDocument.h"
#include "THtReportError.h"
#include "TStringList.h"
#include "ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <stdexcept>

namespace {

// Steps and milliseconds one script or template run may take: more than any stored input needs.
constexpr qint64 kSteps = 200000;
constexpr qint64 kMsecs = 2000;

QString textOf(QByteArrayView input)
{
    // Invalid UTF-8 sequences become replacement characters, so a text target always gets a
    // well-formed QString, whatever the bytes are.
    return QString::fromUtf8(input.data(), input.size());
}

const QDir &scratch()
{
    // The folder lives until the process ends, and every file-based target shares it. Each target
    // overwrites its own fixed file name inside it.
    static const QTemporaryDir dir;
    static const QDir path(dir.path());
    return path;
}

void writeFile(const QString &path, QByteArrayView input)
{
    // Truncate makes sure a shorter input leaves none of the bytes from an earlier, longer input
    // in the file.
    QFile file(path);
    // A scratch folder that cannot take the input is no finding about the input: stop here.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(input.data(), input.size()) != input.size())
        std::abort();
}

// The local database that filters and templates read: a few rows of the program's main tables.
TFDConnection &database()
{
    // The connection is built once and never deleted, so every run sees the same rows. The rows
    // hold edge values on purpose: a doubled quote inside a name, markup in a concept, a negative
    // amount, and a row that is NULL apart from its keys.
    static TFDConnection *const connection = [] {
        auto *made = new TFDConnection;
        made->ExecSQL(QStringLiteral(
            "CREATE TABLE DIARIO(RowKey NVARCHAR(255) PRIMARY KEY, ID_DIARIO NVARCHAR(20), Fecha DATETIME, ID_CUENTAS NVARCHAR(20),"
            " ID_REMITENTES NVARCHAR(20), REMITENTESNombre NVARCHAR(255), ID_CONCEPTOS NVARCHAR(20), CONCEPTOSConcepto NVARCHAR(255),"
            " CONCEPTOSDetalle NVARCHAR(255), Importe FLOAT, Punteado BIT);"
            "INSERT INTO DIARIO VALUES ('k1', '0001', '2024-01-15', 'Banco', '00001', 'Empresa', '00001', 'Nómina', 'Mensual', 1850, 1),"
            " ('k2', '0002', '2024-02-01 18:30:00.000', 'Caja', '00002', 'O''Brien', '00002', '<b>Luz</b>', NULL, -60.25, 0),"
            " ('k3', '0003', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);"
            "CREATE TABLE CUENTAS(ID_CUENTAS NVARCHAR(20), Descripcion NVARCHAR(255));"
            "INSERT INTO CUENTAS VALUES ('Banco', 'Cuenta corriente'), ('Caja', 'Efectivo');"
            "CREATE TABLE CONFIGURACION(Nombre NVARCHAR(255), Email NVARCHAR(255), Idioma NVARCHAR(20));"
            "INSERT INTO CONFIGURACION VALUES ('Ana', 'ana@example.com', 'ES')"));
        return made;
    }();
    return *connection;
}

// Filters run over the journal as a list window shows it.
TFDTable &journal()
{
    // The table is opened once and stays open. filter() only switches filtering on and off on it.
    static TFDTable *const table = [] {
        auto *made = new TFDTable;
        made->setConnection(&database());
        made->setTableName(QStringLiteral("DIARIO"));
        made->Open();
        return made;
    }();
    return *table;
}

// The parameters a report template reads, as the report window gives them.
TClientDataSet &reportParameters()
{
    // Exactly one row is posted. Only Desde, Hasta and Agrupar get values, so every other field
    // stays null.
    static TClientDataSet *const parameters = [] {
        auto *made = new TClientDataSet;
        made->AddFieldDef(QStringLiteral("Desde"), TFieldType::ftDate);
        made->AddFieldDef(QStringLiteral("Hasta"), TFieldType::ftDate);
        for (const char *name : {"Remitente", "RemitenteLABEL", "Agrupar", "AgruparLABEL", "Movimientos", "MovimientosLABEL"})
            made->AddFieldDef(QLatin1String(name), TFieldType::ftString, 255);
        made->AddFieldDef(QStringLiteral("Punteados"), TFieldType::ftBoolean);
        made->CreateDataSet();
        made->Append();
        made->FieldByName(QStringLiteral("Desde"))->setAsDateTime(QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
        made->FieldByName(QStringLiteral("Hasta"))->setAsDateTime(QDateTime(QDate(2024, 12, 31), QTime(0, 0)));
        made->FieldByName(QStringLiteral("Agrupar"))->setAsString(QStringLiteral("Concepto"));
        made->Post();
        return made;
    }();
    return *parameters;
}

} // namespace

const QList<FuzzTargets::Target> &FuzzTargets::all()
{
    // These names are the keys that find() matches, and tst_fuzzreplay uses them as the folder
    // names under seeds and regressions.
    static const QList<Target> targets = {
        {"entityjson", &FuzzTargets::entityJson}, {"filter", &FuzzTargets::filter},
        {"ini", &FuzzTargets::ini},               {"zip", &FuzzTargets::zip},
        {"script_parse", &FuzzTargets::scriptParse}, {"script_run", &FuzzTargets::scriptRun},
        {"template", &FuzzTargets::reportTemplate},
    };
    return targets;
}

FuzzTargets::Entry FuzzTargets::find(QByteArrayView name)
{
    // A linear search over the seven targets that compares the raw bytes with each name. A name
    // that matches none of them falls through to the null return.
    for (const Target &target : all())
        if (name == target.name)
            return target.entry;
    return nullptr;
}

void FuzzTargets::entityJson(QByteArrayView input)
{
    try {
        // The rows are read and thrown away. Only the parsing itself is under test.
        EntityJsonReader(input).readRows();
    } catch (const CloudError &) {
    }
}

void FuzzTargets::filter(QByteArrayView input)
{
    TFDTable &table = journal();
    try {
        table.setFilter(textOf(input));
        table.setFiltered(true);
        // Walking every record evaluates the filter against each row, including the all-NULL one.
        for (table.First(); !table.Eof(); table.Next()) {
        }
    } catch (const DataError &) {
    }
    // Filtering is switched off after every run, even when the filter threw, so the next input
    // starts from the unfiltered table.
    table.setFiltered(false);
}

void FuzzTargets::ini(QByteArrayView input)
{
    const QString path = scratch().filePath(QStringLiteral("fuzz.ini"));
    writeFile(path, input);
    // The bytes go through the UTF-16LE decoder, whatever they actually contain.
    IniFile file(path, IniFile::Encoding::Utf16LE);
    for (const QString &section : file.ReadSections()) {
        for (const QString &key : file.ReadSection(section)) {
            // Every value is read three ways, as string, integer and bool, so each conversion path
            // sees the same text.
            file.ReadString(section, key);
            file.ReadInteger(section, key, 0);
            file.ReadBool(section, key, false);
        }
    }
    // Writing a key and saving serialises the parsed content back to the same scratch file.
    file.WriteString(QStringLiteral("Fuzz"), QStringLiteral("Key"), QStringLiteral("valor"));
    file.UpdateFile();
}

void FuzzTargets::zip(QByteArrayView input)
{
    const QDir &folder = scratch();
    const QString archive = folder.filePath(QStringLiteral("fuzz.zip"));
    const QString target = folder.filePath(QStringLiteral("out"));
    writeFile(archive, input);
    // Clearing and recreating the folder keeps files from an earlier run from counting toward this
    // one.
    QDir(target).removeRecursively();
    QDir().mkpath(target);
    try {
        // The second value is 8 << 20 = 8,388,608.
        ZipArchive::extractAll(archive, target, {16, qint64(8) << 20});
    } catch (const std::runtime_error &) {
    }
    // Nothing may land beside the target folder.
    const QStringList beside = folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    // Only the two input files and the out folder may exist in scratch, hidden and system entries
    // included, so any entry written outside the target aborts the run and is reported.
    for (const QString &name : beside)
        if (name != QLatin1String("fuzz.zip") && name != QLatin1String("out") && name != QLatin1String("fuzz.ini"))
            std::abort();
    QDir(target).removeRecursively();
}

void FuzzTargets::scriptParse(QByteArrayView input)
{
    const QString source = textOf(input);
    // A fresh engine per dialect means one input exercises both the Pascal and the Basic compiler.
    for (const ScriptDialect dialect : {ScriptDialect::Pascal, ScriptDialect::Basic}) {
        ScriptEngine engine(dialect);
        engine.setInstructionLimit(kSteps);
        engine.setTimeLimit(kMsecs);
        engine.setSource(source);
        try {
            engine.compile();
        } catch (const ScriptCompileError &) {
        } catch (const ScriptRuntimeError &) {
        }
    }
}

void FuzzTargets::scriptRun(QByteArrayView input)
{
    ScriptEngine engine;
    engine.registerClass(&TStringList::staticMetaObject, false);
    engine.setInstructionLimit(kSteps);
    engine.setTimeLimit(kMsecs);
    // Both hooks discard their text, so a script's output and messages go nowhere.
    engine.setOutputHook([](const QString &) {});
    engine.setMessageHook([](const QString &) {});
    engine.setSource(textOf(input));
    try {
        // Compiling picks whichever dialect accepts the source, and runMain only runs when
        // compilation succeeded.
        engine.compileAnyDialect();
        engine.runMain();
    } catch (const ScriptCompileError &) {
    } catch (const ScriptRuntimeError &) {
    }
}

void FuzzTargets::reportTemplate(QByteArrayView input)
{
    // The adapter sits over the shared sample connection, so a template's queries read those rows.
    THtFireDacAdapter adapter(&database());
    THtReportDocument document;
    document.setAdapter(&adapter);
    document.setInstructionLimit(kSteps);
    document.setTimeLimit(kMsecs);
    document.SetDisplayFormat(QStringLiteral("qMoney"), QStringLiteral("#,##0.00 €;-#,##0.00 €;\"\""));
    document.SetDisplayFormat(QStringLiteral("qMoneyTotal"), QStringLiteral("#,##0.00 €"));
    document.SetDisplayFormat(QStringLiteral("qPercent2d"), QStringLiteral("0.## %"));
    // Templates reach the one-row parameter set under this name.
    document.RegisterScriptObject(QStringLiteral("ClientDataSetParams"), &reportParameters());
    try {
        // Render only runs when Parse succeeded. A THtReportError from either step is an accepted
        // refusal.
        document.Parse(textOf(input));
        document.Render();
    } catch (const THtReportError &) {
    }
}

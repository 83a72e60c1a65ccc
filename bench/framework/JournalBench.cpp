#include "JournalBench.h"

#include "CloudTestEnvironment.h"
#include "LocalCloudStore.h"
#include "TFDConnection.h"
#include "TFDTable.h"
#include "UnitQDBForm.h"

#include <QDate>
#include <QTextStream>

#include <sqlite3.h>

#include <string>
#include <variant>
#include <vector>

namespace JournalBench {
const QString Select = QStringLiteral("SELECT * FROM Diario\r\nORDER BY Fecha DESC");

void TQDBFormListDiario::FormCreate(QObject *Sender)
{
    setWindowTitle(QStringLiteral("Mi diario contable"));
    sTabla = QStringLiteral("DIARIO");
    sClave = QStringLiteral("ID_DIARIO");
    sSQL = Select;
    pDataSetToUpdate = DataModuleMain->Diario;
    pFormEdit = TForm::Create<TQDBForm>(this);
    SetDataSources();
    TQDBFormList::FormCreate(Sender);
}

namespace {
void fill(TFDConnection *connection)
{
    static const char *const shops[] = {"Supermercado del barrio", "Panadería Peña", "Farmacia", "Gasolinera Sur",
                                        "Librería Ñandú", "Frutería", "Academia", "Ferretería"};
    connection->StartTransaction();
    SqlStatement insert = connection->Prepare(QStringLiteral(
        "INSERT INTO DIARIO (PartitionKey, RowKey, Timestamp, ID_DIARIO, Fecha, ID_CUENTAS, REMITENTESNombre, "
        "CONCEPTOSConcepto, CONCEPTOSDetalle, Importe, Punteado) VALUES (?, ?, '2020-01-01 00:00:00.0000000', ?, ?, "
        "'Banco', ?, 'Compra semanal', ?, ?, 0)"));
    for (int i = 0; i < Rows; ++i) {
        insert.bind(1, QStringLiteral("bench"));
        insert.bind(2, QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0')));
        insert.bind(3, QStringLiteral("%1").arg(i, 10, 10, QLatin1Char('0')));
        insert.bind(4, QDate(2000, 1, 1).addDays(i % 8000).toString(Qt::ISODate));
        insert.bind(5, QString::fromUtf8(shops[i % 8]));
        insert.bind(6, QStringLiteral("Fruta, verdura y pan %1").arg((i * 7919) % 1000));
        insert.bind(7, -(i % 500) - 0.25);
        insert.step();
        insert.reset();
    }
    connection->Commit();
}
}

size_t readAll(TFDConnection *connection, const QString &sql, const QStringList &texts)
{
    using Value = std::variant<std::monostate, qint64, double, std::string>;
    auto lock = connection->lock();
    sqlite3_stmt *statement = nullptr;
    const QByteArray text = sql.toUtf8();
    sqlite3_prepare_v2(connection->handle(), text.constData(), -1, &statement, nullptr);
    for (int i = 0; i < texts.size(); ++i) {
        const QByteArray value = texts.at(i).toUtf8();
        sqlite3_bind_text(statement, i + 1, value.constData(), int(value.size()), SQLITE_TRANSIENT);
    }
    std::vector<std::vector<Value>> rows;
    const int columns = sqlite3_column_count(statement);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        std::vector<Value> row(columns);
        for (int i = 0; i < columns; ++i) {
            switch (sqlite3_column_type(statement, i)) {
            case SQLITE_INTEGER:
                row[i] = qint64(sqlite3_column_int64(statement, i));
                break;
            case SQLITE_FLOAT:
                row[i] = sqlite3_column_double(statement, i);
                break;
            case SQLITE_TEXT:
                row[i] = std::string(reinterpret_cast<const char *>(sqlite3_column_text(statement, i)));
                break;
            default:
                break;
            }
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(statement);
    return rows.size();
}

std::unique_ptr<DataModuleFixture> prepare(QTemporaryDir &data)
{
    QTextStream out(stdout);
    if (!LocalCloudStore::settings().isComplete()) {
        out << LocalCloudStore::notConfigured << Qt::endl;
        return nullptr;
    }
    CloudTestEnvironment::ensureTemplate();
    const QString user = LocalCloudStore::uniqueName(QStringLiteral("benchlista"));
    CloudTestEnvironment::addUser(user, QStringLiteral("pw"));
    auto module = std::make_unique<DataModuleFixture>(data.path());
    if (!module->signIn(user, QStringLiteral("pw"))) {
        out << "sign-in failed" << Qt::endl;
        return nullptr;
    }
    fill((*module)->FDConnectionLocal);
    (*module)->Diario->Refresh();
    return module;
}
}

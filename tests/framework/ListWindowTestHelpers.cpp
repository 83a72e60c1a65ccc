/*
 * Builds a signed-in test user on the local cloud store and reads accounts back from the three
 * places they live. The constructor prepares the store's template, adds a user with a unique name
 * and password "pw", and can seed one cloud account. It then creates a data module over m_data's
 * folder and signs in. The three readers format each account as "ID_CUENTAS|Descripcion" and sort
 * the list, so tests can compare cloud, local cache and a list window's grid regardless of row
 * order.
 */
#include "ListWindowTestHelpers.h"

#include "CloudTestEnvironment.h"
#include "LocalCloudStore.h"
#include "TFDConnection.h"
#include "TFDQuery.h"
#include "TQDBFormListPrueba.h"
#include "TableClient.h"
#include "TwwDataGrid.h"

#include <QAbstractItemModel>

SignedInUser::SignedInUser(bool withAccount) : m_user(LocalCloudStore::uniqueName(QStringLiteral("lista")))
{
    CloudTestEnvironment::ensureTemplate();
    CloudTestEnvironment::addUser(m_user, QStringLiteral("pw"));
    // The row goes in before the module signs in, so the sign-in finds the account already in the
    // cloud; its PartitionKey is the user's name.
    if (withAccount) {
        CloudRow row;
        row.setColumn(QStringLiteral("PartitionKey"), m_user);
        row.setColumn(QStringLiteral("RowKey"), QStringLiteral("r1"));
        row.setColumn(QStringLiteral("ID_CUENTAS"), QStringLiteral("C1"));
        row.setColumn(QStringLiteral("Descripcion"), QStringLiteral("Antes"));
        TableClient(LocalCloudStore::settings()).insertEntity(QStringLiteral("CUENTAS"), row);
    }
    // m_data is declared before m_module, so its folder already exists when the module is made on
    // it.
    m_module = std::make_unique<DataModuleFixture>(m_data.path());
    m_signedIn = m_module->signIn(m_user, QStringLiteral("pw"));
}

SignedInUser::~SignedInUser() = default;

TQDBFormListPrueba *SignedInUser::openList()
{
    return TForm::Create<TQDBFormListPrueba>(nullptr);
}

QStringList SignedInUser::cloudAccounts() const
{
    TableClient client(LocalCloudStore::settings());
    QStringList accounts;
    for (const CloudRow &row :
        client.queryEntities(QStringLiteral("CUENTAS"), QStringLiteral("PartitionKey eq '%1'").arg(m_user), 1000)
            .rows) {
        // Only rows whose Deleted column is exactly "true" are left out; any other value, or none,
        // counts as live.
        if (row.value(QStringLiteral("Deleted")) != QLatin1String("true"))
            accounts << row.value(QStringLiteral("ID_CUENTAS")) + QLatin1Char('|')
                    + row.value(QStringLiteral("Descripcion"));
    }
    accounts.sort();
    return accounts;
}

QStringList SignedInUser::cachedAccounts() const
{
    TFDQuery query;
    query.setConnection(m_module->module()->FDConnectionLocal);
    // IFNULL turns a missing description into an empty string, so such a row reads "ID|" just as
    // in the cloud list. Unlike cloudAccounts, no Deleted column is checked here.
    query.Open(QStringLiteral("SELECT ID_CUENTAS || '|' || IFNULL(Descripcion, '') AS A FROM CUENTAS"));
    QStringList accounts;
    for (query.First(); !query.Eof(); query.Next())
        accounts << query.FieldByName(QStringLiteral("A"))->AsString();
    accounts.sort();
    return accounts;
}

QStringList SignedInUser::gridAccounts(TQDBFormListPrueba *list)
{
    TwwDataGrid *grid = list->wwDataGrid;
    // Columns are found by field name, so the grid's column order does not matter; the cells are
    // read as display data from the grid's model.
    const int id = grid->ColumnIndex(grid->ColumnByFieldName(QStringLiteral("ID_CUENTAS")));
    const int description = grid->ColumnIndex(grid->ColumnByFieldName(QStringLiteral("Descripcion")));
    QStringList accounts;
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        accounts << grid->model()->index(row, id).data().toString() + QLatin1Char('|')
                + grid->model()->index(row, description).data().toString();
    accounts.sort();
    return accounts;
}

// Writes pictures of a list window and of its record window with fields of the user's own into the
// folder given as the argument. Needs the local cloud store (FONDALIA_* environment).
#include "DataModuleWidgets.h"
#include "ListWindowTestHelpers.h"
#include "TFDConnection.h"
#include "TFDTable.h"
#include "TQDBFormListPrueba.h"
#include "TQDBFormPrueba.h"
#include "TButton.h"
#include "TTabControl.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    DataModuleWidgets::Register();
    // A wrong argument count exits with 2. A failed sign-in, or a window that is never exposed,
    // exits with 1.
    if (argc != 2) {
        QTextStream(stderr) << "usage: framework_screenshots FOLDER" << Qt::endl;
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // The user starts with no cloud account; the accounts below go straight into the local cache
    // through the module's connection.
    SignedInUser user(false);
    if (!user.signedIn())
        return 1;
    TFDConnection *connection = user.module()->FDConnectionLocal;
    const QStringList accounts = {"Banco Norte|Cuenta nómina", "Caja|Efectivo de casa", "Tarjeta|Tarjeta de crédito",
        "Ahorro|Cuenta de ahorro", "Hucha|Monedas de los niños"};
    // RowKey and ID_CUENTAS both take the text before '|', and Descripcion takes the rest. For
    // example, 'Caja|Efectivo de casa' gives 'Caja' and 'Efectivo de casa'.
    for (const QString &account : accounts)
        connection->ExecSQL(
            QStringLiteral("INSERT INTO CUENTAS (PartitionKey, RowKey, ID_CUENTAS, Descripcion) VALUES (?, ?, ?, ?)"),
            {user.user(), account.section(QLatin1Char('|'), 0, 0), account.section(QLatin1Char('|'), 0, 0),
                account.section(QLatin1Char('|'), 1)});
    // Each entry holds, in order, the column name, SQL type, kind, list values, label and the
    // field's own placement. The kind goes to Tipo and the values to Valores.
    const QList<QStringList> fields = {{"Titular", "NVARCHAR(255)", "Texto", "", "Titular", "Top=10"},
        {"Tipo", "NVARCHAR(255)", "Texto", "Corriente\r\nAhorro\r\nTarjeta", "Tipo de cuenta", "Top=40"},
        {"Apertura", "DATETIME", "Fecha", "", "Apertura", "Top=70"},
        {"Activa", "BIT", "Sí/No", "", "Cuenta activa", "Top=100"},
        {"Notas", "MEMO", "Memo", "", "Notas", "Top=130,Height=60,Width=300"},
        {"Firma", "BLOB", "Firma", "", "Firme aquí", "Top=210"}};
    // Each definition's row key sorts before the ones made earlier, as the program makes them.
    int rowKey = 9000;
    // The first definition gets row key '8999', and the sixth gets '8994'.
    for (const QStringList &field : fields) {
        // The column is added to CUENTAS before its definition is written to CAMPOS. Propiedades
        // prefixes each entry's placement with the tab and left edge, so the second gives
        // 'Tab=Datos propios,Left=10,Top=40'.
        connection->ExecSQL(QStringLiteral("ALTER TABLE CUENTAS ADD COLUMN [%1] %2").arg(field.at(0), field.at(1)));
        connection->ExecSQL(
            QStringLiteral("INSERT INTO CAMPOS (PartitionKey, RowKey, Tabla, Campo, Tipo, Etiqueta, Valores, "
                           "Propiedades) VALUES (?, ?, 'CUENTAS', ?, ?, ?, ?, ?)"),
            {user.user(), QString::number(--rowKey), field.at(0), field.at(2), field.at(4), field.at(3),
                QStringLiteral("Tab=Datos propios,Left=10,") + field.at(5)});
    }
    // Cuentas is refreshed only after every column and row is in place.
    user.module()->Cuentas->Refresh();
    // The look of the template account.
    connection->ExecSQL(
        QStringLiteral("INSERT INTO CONFIGURACION (PartitionKey, RowKey, ColorCabeceraA, ColorCabeceraB, "
                       "ImagenFondoHeight, FuenteCabeceraColor, FuenteCabeceraName, FuenteCabeceraSize, "
                       "FuenteCabeceraBold, FuenteCabeceraLeft, FuenteCabeceraTop) VALUES "
                       "(?, 'look', 7356207, 14004059, 64, 16777215, 'Sans Serif', 18, -1, 20, 18)"),
        {user.user()});
    // Configuracion is refreshed after the look row is stored and before the list window is
    // opened.
    user.module()->Configuracion->Refresh();

    TQDBFormListPrueba *list = user.openList();
    list->setWindowTitle(QStringLiteral("Cuentas"));
    list->LabelInfo->setText(QStringLiteral("Cuentas"));
    list->LabelInfo->adjustSize();
    list->resize(900, 520);
    list->show();
    if (!QTest::qWaitForWindowExposed(list))
        return 1;
    // A short wait after exposure lets pending painting finish before the grab.
    QTest::qWait(300);
    list->grab().save(folder.filePath(QStringLiteral("list-window.png")));

    // DataSetEdit1 opens the record window. The static_cast relies on
    // TQDBFormListPrueba::FormCreate making it a TQDBFormPrueba.
    list->DataSetEdit1->trigger();
    auto *record = static_cast<TQDBFormPrueba *>(list->pFormEdit.data());
    if (!QTest::qWaitForWindowExposed(record))
        return 1;
    // Index 1 is the tab after 'Datos generales'.
    record->TabControl->setCurrentIndex(1);
    QTest::qWait(300);
    record->grab().save(folder.filePath(QStringLiteral("record-window.png")));
    // The record window is dismissed with its cancel button before the list is deleted.
    record->ButtonCancelar->click();
    QTest::qWait(300);
    delete list;
    return 0;
}

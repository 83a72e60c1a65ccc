// Times opening a table dataset of 20,000 journal rows on an in-memory connection and reading its rows
// (which a table dataset does when they are first looked at), best of five.
#include "TFDConnection.h"
#include "TFDTable.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <limits>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    TFDConnection connection;
    connection.ExecSQL(QStringLiteral(
        "CREATE TABLE DIARIO(RowKey NVARCHAR(255) PRIMARY KEY, Concepto NVARCHAR(255), Importe FLOAT, Fecha DATETIME);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000)"
        " INSERT INTO DIARIO(RowKey, Concepto, Importe, Fecha)"
        " SELECT 'r' || i, 'Concepto ' || i, i * 1.5, date('2020-01-01', '+' || (i % 365) || ' days') FROM n"));
    TFDTable diario;
    diario.setConnection(&connection);
    diario.setTableName(QStringLiteral("DIARIO"));
    qint64 best = std::numeric_limits<qint64>::max();
    for (int i = 0; i < 5; ++i) {
        diario.Close();
        QElapsedTimer timer;
        timer.start();
        diario.Open();
        diario.RecordCount();
        best = qMin(best, timer.nsecsElapsed());
    }
    std::printf("open and read 20000 rows: %.1f ms (best of 5, %d rows)\n", best / 1e6, diario.RecordCount());
    return 0;
}

/*
 * A stay-on-top window that shows a dataset's rows in a grid and, when that dataset is exactly a
 * TFDQuery, lets the user edit and run its SQL. The constructor builds a vertical splitter, SQL
 * memo above and result area below, with the SQL part hidden. showEvent supplies a query on the
 * local connection if the data source has no dataset, then reveals the SQL part. ButtonSQLClick
 * either executes a statement directly or reopens the grid's query with it. showResult reports the
 * outcome of each run.
 */
#include "UnitFormDebugQuery.h"

#include "ComponentName.h"
#include "LocalEditScope.h"
#include "TDataSource.h"
#include "TFDConnection.h"
#include "TFDQuery.h"
#include "TwwDataGrid.h"
#include "UnitDataModuleMain.h"
#include "WindowPlacement.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <exception>

TFormSQLDebug::TFormSQLDebug(QWidget *owner) : QWidget(owner, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FormSQLDebug"));
    setWindowTitle(QStringLiteral("SQL debug"));
    // The window is deleted on close, and with it the query it may have created as its child.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(640, 480);

    BindSourceDB = named(new TDataSource(this), "BindSourceDB");
    Splitter1 = named(new QSplitter(Qt::Vertical, this), "Splitter1");
    MemoSQL = named(new QPlainTextEdit(Splitter1), "MemoSQL");
    auto *lower = new QWidget(Splitter1);
    LabelLocal = named(new QLabel(QStringLiteral("Las sentencias se ejecutan sólo en la caché local de este equipo; "
                                                 "sus cambios no se envían a la nube."),
                                  lower),
                       "LabelLocal");
    LabelLocal->setWordWrap(true);
    ButtonSQL = named(new QPushButton(QStringLiteral("ButtonSQL"), lower), "ButtonSQL");
    ButtonSQL->setFixedHeight(22);
    ButtonSQL->setToolTip(QStringLiteral("Ejecutar la sentencia"));
    LabelResult = named(new QLabel(lower), "LabelResult");
    LabelResult->setTextInteractionFlags(Qt::TextSelectableByMouse);
    LabelResult->setWordWrap(true);
    wwDataGrid = named(new TwwDataGrid(lower), "wwDataGrid");
    wwDataGrid->setDataSource(BindSourceDB);
    auto *run = new QHBoxLayout;
    run->addWidget(ButtonSQL);
    run->addWidget(LabelResult, 1);
    auto *column = new QVBoxLayout(lower);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(LabelLocal);
    column->addLayout(run);
    column->addWidget(wwDataGrid, 1);
    Splitter1->setChildrenCollapsible(false);
    // The splitter leaves the memo at least 20 high.
    MemoSQL->setMinimumHeight(20);
    // Initial split: 225 for the memo, 255 for the result area.
    Splitter1->setSizes({225, 255});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Splitter1);
    // The SQL part shows only for a query.
    for (QWidget *part : std::initializer_list<QWidget *>{MemoSQL, LabelLocal, ButtonSQL, LabelResult})
        part->hide();
    connect(ButtonSQL, &QPushButton::clicked, this, &TFormSQLDebug::ButtonSQLClick);
    CenterOnScreen(this);
}

void TFormSQLDebug::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // showEvent runs on every show, but a query is made only while the data source has no dataset,
    // so later shows reuse it.
    if (!BindSourceDB->DataSet()) {
        Q = named(new TFDQuery(this), "Q");
        Q->setConnection(DataModuleMain->FDConnectionLocal);
        BindSourceDB->setDataSet(Q);
    }
    // qobject_cast also accepts subclasses; the exact class-name check keeps the SQL part hidden
    // for them, so they show only the grid.
    if (auto *query = qobject_cast<TFDQuery *>(BindSourceDB->DataSet());
        query && qstrcmp(query->metaObject()->className(), "TFDQuery") == 0) {
        MemoSQL->setPlainText(query->SQL());
        for (QWidget *part : std::initializer_list<QWidget *>{MemoSQL, LabelLocal, ButtonSQL, LabelResult})
            part->show();
    }
}

void TFormSQLDebug::ButtonSQLClick()
{
    auto *query = qobject_cast<TFDQuery *>(BindSourceDB->DataSet());
    if (!query)
        return;
    const QString sql = MemoSQL->toPlainText();
    // A query without a connection runs against the local cache connection.
    TFDConnection *connection = query->Connection() ? query->Connection() : DataModuleMain->FDConnectionLocal;
    // What the statement changes is this device's own: it never travels in the cache's snapshot.
    const LocalEditScope localEdits;
    try {
        // A statement is checked before the grid's query is touched, so that a refused one leaves the grid as it was.
        auto lock = connection->lock();
        // A prepared statement with no result columns, such as an UPDATE, is executed directly and
        // never reaches the grid.
        if (connection->Prepare(sql).columnCount() == 0) {
            // total_changes() counts rows changed on the connection so far, so the difference is
            // this statement's count: 40 before and 43 after reports 3 rows.
            const qlonglong before = connection->ExecSQLScalar(QStringLiteral("SELECT total_changes()")).toLongLong();
            connection->ExecSQL(sql);
            const qlonglong changed = connection->ExecSQLScalar(QStringLiteral("SELECT total_changes()")).toLongLong() - before;
            showResult(QStringLiteral("Sentencia ejecutada en la caché local: %1 filas cambiadas.").arg(changed), false);
            return;
        }
        // Previous SQL and open state are kept so that a statement that fails to open puts the
        // grid's query back as it was.
        const QString previous = query->SQL();
        const bool wasOpen = query->Active();
        try {
            query->Close();
            query->setSQL(sql);
            query->Open();
        } catch (...) {
            query->setSQL(previous);
            if (wasOpen) {
                try {
                    query->Open();
                } catch (const std::exception &) {
                    // The previous rows cannot be read again either; the first error is the one to show.
                }
            }
            // Rethrown so the outer handler shows the statement's own error, not the reopen's.
            throw;
        }
        showResult(QStringLiteral("%1 filas.").arg(query->RecordCount()), false);
    } catch (const std::exception &error) {
        showResult(QString::fromUtf8(error.what()), true);
    }
}

void TFormSQLDebug::showResult(const QString &text, bool failed)
{
    // An empty style sheet returns a successful result to the default colour after a red failure.
    LabelResult->setStyleSheet(failed ? QStringLiteral("color: #c62828;") : QString());
    LabelResult->setText(text);
}

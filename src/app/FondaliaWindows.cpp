#include "FondaliaWindows.h"

#include "TDataSet.h"
#include "TDataSource.h"
#include "UnitFormDebugQuery.h"
#include "UnitFormHTML.h"
#include "UnitFormPreview.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

namespace {
// Makes window a window of its own over parent, when there is one.
void placeOver(QWidget *window, QWidget *parent)
{
    if (parent)
        window->setParent(parent, window->windowFlags() | Qt::Window);
}
}

std::unique_ptr<QWidget> FondaliaWindows::CreateMailEditor(QWidget *parent, const std::function<MailDraft()> &makeDraft)
{
    // The window is freed again when filling it fails, so that no hidden window is left behind.
    auto window = std::make_unique<TFormHTML>(nullptr);
    placeOver(window.get(), parent);
    const MailDraft draft = makeDraft();
    window->EditPara->setText(draft.to);
    window->EditCC->setText(draft.cc);
    window->EditBCC->setText(draft.bcc);
    window->EditAsunto->setText(draft.subject);
    if (!draft.attachments.isEmpty())
        window->AddAttachment(draft.attachments, false);
    window->setWindowTitle(draft.caption);
    if (!draft.htmlBody) {
        window->SetEditorMode(false);
        window->MemoHTML->setPlainText(draft.body);
    } else {
        window->SetHTML(draft.body);
    }
    window->dxBarButtonImportanciaAlta->setChecked(draft.highPriority);
    window->dxBarButtonConfirmar->setChecked(draft.readReceipt);
    return window;
}

void FondaliaWindows::ShowSQLDebug(TDataSet *DS)
{
    auto window = std::make_unique<TFormSQLDebug>(nullptr);
    if (DS)
        window->setWindowTitle(DS->objectName());
    window->BindSourceDB->setDataSet(DS);
    window.release()->show();
}

void FondaliaWindows::Preview(QWidget *parent, const QString &sReportFile, bool bExport, const QString &sExportFile,
                              const QString &sFilter, bool bPreview, int nQueries, const QList<TDataSet *> &pQueries,
                              bool bPrintDialog)
{
    auto window = std::make_unique<TFormPreview>(nullptr);
    placeOver(window.get(), parent);
    window->qFRPreview(sReportFile, bExport, sExportFile, sFilter, bPreview, nQueries, pQueries, bPrintDialog);
    // Shown, it frees itself when closed; with nothing shown it goes now.
    if (window->Tag != 0)
        window.release();
}

#pragma once

#include "ApplicationWindows.h"

// The program's own mail editor, SQL debug and preview windows behind the data module's calls.
class FondaliaWindows : public ApplicationWindows {
public:
    std::unique_ptr<QWidget> CreateMailEditor(QWidget *parent, const std::function<MailDraft()> &makeDraft) override;
    void ShowSQLDebug(TDataSet *DS) override;
    void Preview(QWidget *parent, const QString &sReportFile, bool bExport, const QString &sExportFile,
                 const QString &sFilter, bool bPreview, int nQueries, const QList<TDataSet *> &pQueries,
                 bool bPrintDialog) override;
};

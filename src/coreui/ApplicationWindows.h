#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QWidget;
class TDataSet;

// The application's windows that the data module opens. The application installs its implementation at
// start-up, where it registers its window classes, so that every call into those windows is checked by
// the compiler; the classes stay registered under their names for scripts and the main window.
class ApplicationWindows {
public:
    // What a new mail editor is filled in with.
    struct MailDraft {
        QString to;
        QString cc;
        QString bcc;
        QString subject;
        QString body;
        bool htmlBody = true;   // false: the editor opens in plain-text mode
        QString attachments;    // as the editor's attachment list takes them; empty: none
        QString caption;
        bool highPriority = false;
        bool readReceipt = false;
    };

    virtual ~ApplicationWindows() = default;

    // A new mail editor, a window of its own over parent when given, filled in with what makeDraft answers
    // and not shown yet. makeDraft is asked once the window exists: a window that cannot be made is what
    // the caller hears of first.
    virtual std::unique_ptr<QWidget> CreateMailEditor(QWidget *parent, const std::function<MailDraft()> &makeDraft) = 0;
    // Shows a new SQL debug window on DS, or on a query of its own when DS is null.
    virtual void ShowSQLDebug(TDataSet *DS) = 0;
    // Runs a report in a new preview window, a window of its own over parent when given. The window stays
    // (and frees itself when closed) only when it shows something.
    virtual void Preview(QWidget *parent, const QString &sReportFile, bool bExport, const QString &sExportFile,
                         const QString &sFilter, bool bPreview, int nQueries, const QList<TDataSet *> &pQueries,
                         bool bPrintDialog) = 0;

    static void Install(std::unique_ptr<ApplicationWindows> windows);
    // Throws std::logic_error when the application has installed none.
    static ApplicationWindows &Installed();
};

// Windows the data module's window side opens through the application (ApplicationWindows): the SQL
// debug window, the report window and the mail editor.
#include "DataModuleWidgets.h"

#include "ApplicationWindows.h"
#include "MailMessage.h"
#include "TFDTable.h"
#include "TField.h"
#include "UnitDataModuleMain.h"

#include <QApplication>
#include <QWidget>

#include <memory>

QPointer<QWidget> FormHTML;

void DataModuleWidgets::qDebugQuery(TDataSet *DS)
{
    ApplicationWindows::Installed().ShowSQLDebug(DS);
}

void DataModuleWidgets::qPreview(const QString &sReportFile, bool bExport, const QString &sExportFile,
                                 const QString &sFilter, bool bPreview, int nQueries, const QList<TDataSet *> &pQueries,
                                 bool bPrintDialog)
{
    ApplicationWindows::Installed().Preview(QApplication::activeWindow(), sReportFile, bExport, sExportFile, sFilter,
                                            bPreview, nQueries, pQueries, bPrintDialog);
}

void DataModuleWidgets::SendEmail(const QString &sPara, const QString &sAsunto, const QString &sEmail,
                                  const QString &sAdjuntos)
{
    const auto draft = [&] {
        const auto setting = [this](const char *column) {
            return m_module.Configuracion->FieldByName(QLatin1String(column));
        };
        ApplicationWindows::MailDraft mail;
        mail.to = sPara;
        mail.cc = setting("SMTPEmailCC")->AsString();
        mail.bcc = setting("SMTPEmailBCC")->AsString();
        mail.subject = sAsunto;
        mail.body = sEmail;
        mail.htmlBody = MailMessage::looksLikeHtml(sEmail.toUpper());
        mail.attachments = sAdjuntos;
        mail.caption = m_module.qLocalize(QStringLiteral("Enviar"), QString());
        mail.highPriority = setting("SMTPPrioridadAlta")->AsBoolean();
        mail.readReceipt = setting("SMTPConfirmacion")->AsBoolean();
        return mail;
    };
    // A child of the main window rather than of the active one: closing a report window must not take
    // a mail being written with it.
    std::unique_ptr<QWidget> window
        = ApplicationWindows::Installed().CreateMailEditor(MainForm ? MainForm : QApplication::activeWindow(), draft);
    FormHTML = window.get();
    window.release()->show();
}

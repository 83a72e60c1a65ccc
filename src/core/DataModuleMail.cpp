// Mail sending of the data module: SMTP with the user's account, the HTTP mail relay, and the mail editor.
#include "UnitDataModuleMain.h"

#include "DataModuleUi.h"
#include "ImageSourceExtractor.h"
#include "MailError.h"
#include "MailMessage.h"
#include "RelayPoster.h"
#include "SmtpSender.h"
#include "TFDTable.h"
#include "TField.h"

#include <QStringList>

namespace {
// Maps the SMTPTLS setting by exact, case-sensitive match: "TLS" asks for STARTTLS and "SSL" for
// TLS from the start of the connection. Anything else, including an empty value or a lower-case
// "tls", sends without encryption.
SmtpAccount::Security securityOf(const QString &setting)
{
    if (setting == QLatin1String("TLS"))
        return SmtpAccount::Security::StartTls;
    if (setting == QLatin1String("SSL"))
        return SmtpAccount::Security::ImplicitTls;
    return SmtpAccount::Security::None;
}
}

// Appends what the extractor finds to sources and keeps any entries already there, so a caller
// that wants only this html's images must pass an empty list.
void ExtractImageSources(const QString &html, QStringList &sources)
{
    sources += ImageSourceExtractor::extract(html);
}

// Builds the message and the account from the current record of Configuracion, then sends it with
// SmtpSender. The empty string is returned only when send returns normally; the sender check below
// throws before any connection is tried.
QString TDataModuleMain::SendEmailIndy(const QString &sTo, const QString &sSubject, const QString &sBody,
                                       const QString &sFiles, const QString &sCC, const QString &sBCC)
{
    // Looks up a column of Configuracion's current row by its Latin-1 name, so each setting below
    // is read from the same record.
    const auto setting = [this](const char *column) { return Configuracion->FieldByName(QString::fromLatin1(column)); };
    MailMessage message;
    message.fromName = setting("SMTPNombre")->AsString();
    message.fromAddress = setting("SMTPEmail")->AsString();
    // Trimming makes a sender made only of spaces count as missing.
    if (message.fromAddress.trimmed().isEmpty())
        throw MailError(QStringLiteral("No hay ninguna dirección de remitente configurada. Escríbala en «Dirección de correo» "
                                       "del apartado «Configuración email» de «Configuración general» (pestaña "
                                       "«Sistema») y vuelva a enviar el correo."));
    message.to = MailMessage::splitAddresses(sTo);
    message.cc = MailMessage::splitAddresses(sCC);
    message.bcc = MailMessage::splitAddresses(sBCC);
    message.subject = sSubject;
    message.body = sBody;
    // HTML or plain text is decided from the body's content alone, with no flag from the caller.
    message.isHtml = MailMessage::looksLikeHtml(sBody);
    message.attachments = MailMessage::splitFiles(sFiles);
    message.readReceipt = setting("SMTPConfirmacion")->AsBoolean();
    message.highPriority = setting("SMTPPrioridadAlta")->AsBoolean();

    SmtpAccount account;
    account.host = setting("SMTPServidor")->AsString();
    account.port = setting("SMTPPuerto")->AsInteger();
    account.security = securityOf(setting("SMTPTLS")->AsString());
    account.user = setting("SMTPUsuario")->AsString();
    account.password = setting("SMTPPassword")->AsString();
    account.extraCaFile = sSmtpExtraCaFile;
    // Host, port, security, credentials and the extra CA file all come from the account filled
    // above, so the server is set in the configuration and not by the caller.
    SmtpSender(account).send(message);
    return QString();
}

// Posts through the HTTP relay whose address is the SendFromURL value of the system settings. The
// files argument is unnamed and unused, so no attachment goes this way. The return value is
// whatever the relay returns.
QString TDataModuleMain::SendEmailBrevane(const QString &sTo, const QString &sSubject, const QString &sBody,
                                          const QString &, const QString &sCC, const QString &sBCC)
{
    const QList<CloudRow> *settings = systemSettings();
    // A missing or empty settings list throws MailError before any post is tried.
    if (!settings || settings->isEmpty())
        throw MailError(QStringLiteral("No hay dirección del servicio de correo: la configuración del sistema no se pudo leer."));
    const QString url = ListFieldByName(*settings, QStringLiteral("SendFromURL"));
    return RelayPoster(url).post(sTo, sCC, sBCC, sSubject, sBody);
}

// Sends through the relay and drops its reply, so the result is the empty string whenever no
// exception is thrown.
QString TDataModuleMain::SendEmailApp(const QString &sTo, const QString &sSubject, const QString &sBody,
                                      const QString &sFiles, const QString &sCC, const QString &sBCC)
{
    SendEmailBrevane(sTo, sSubject, sBody, sFiles, sCC, sBCC);
    return QString();
}

// Hands the mail to the UI's editor instead of sending it, and returns the empty string.
QString TDataModuleMain::SendEmail(const QString &sPara, const QString &sAsunto, const QString &sEmail,
                                   const QString &sAdjuntos)
{
    ui().SendEmail(sPara, sAsunto, sEmail, sAdjuntos);
    return QString();
}

// Mail sending of the data module: SMTP with the user's account, the HTTP mail relay, and the mail editor.
#include "UnitDataModuleMain.h"

#include "ImageSourceExtractor.h"
#include "MailError.h"
#include "MailMessage.h"
#include "RelayPoster.h"
#include "SmtpSender.h"
#include "TFDTable.h"
#include "TField.h"
#include "TFormRegistry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <stdexcept>

QPointer<QWidget> FormHTML;

namespace {
SmtpAccount::Security securityOf(const QString &setting)
{
    if (setting == QLatin1String("TLS"))
        return SmtpAccount::Security::StartTls;
    if (setting == QLatin1String("SSL"))
        return SmtpAccount::Security::ImplicitTls;
    return SmtpAccount::Security::None;
}

template <typename T>
T *part(QWidget *window, const char *name)
{
    auto *found = window->findChild<T *>(QLatin1String(name));
    if (!found)
        throw std::logic_error(QStringLiteral("El editor de correo no tiene %1").arg(QLatin1String(name)).toStdString());
    return found;
}

void invoke(QWidget *window, const char *method, QGenericArgument a, QGenericArgument b = QGenericArgument())
{
    if (!QMetaObject::invokeMethod(window, method, a, b))
        throw std::logic_error(QStringLiteral("El editor de correo no ofrece %1").arg(QLatin1String(method)).toStdString());
}
}

void ExtractImageSources(const QString &html, QStringList &sources)
{
    sources += ImageSourceExtractor::extract(html);
}

QString TDataModuleMain::SendEmailIndy(const QString &sTo, const QString &sSubject, const QString &sBody,
                                       const QString &sFiles, const QString &sCC, const QString &sBCC)
{
    const auto setting = [this](const char *column) { return Configuracion->FieldByName(QString::fromLatin1(column)); };
    MailMessage message;
    message.fromName = setting("SMTPNombre")->AsString();
    message.fromAddress = setting("SMTPEmail")->AsString();
    message.to = MailMessage::splitAddresses(sTo);
    message.cc = MailMessage::splitAddresses(sCC);
    message.bcc = MailMessage::splitAddresses(sBCC);
    message.subject = sSubject;
    message.body = sBody;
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
    SmtpSender(account).send(message);
    return QString();
}

QString TDataModuleMain::SendEmailBrevane(const QString &sTo, const QString &sSubject, const QString &sBody,
                                          const QString &, const QString &sCC, const QString &sBCC)
{
    const QList<CloudRow> *settings = systemSettings();
    if (!settings || settings->isEmpty())
        throw MailError(QStringLiteral("No hay dirección del servicio de correo: la configuración del sistema no se pudo leer."));
    const QString url = ListFieldByName(*settings, QStringLiteral("SendFromURL"));
    return RelayPoster(url).post(sTo, sCC, sBCC, sSubject, sBody);
}

QString TDataModuleMain::SendEmailApp(const QString &sTo, const QString &sSubject, const QString &sBody,
                                      const QString &sFiles, const QString &sCC, const QString &sBCC)
{
    SendEmailBrevane(sTo, sSubject, sBody, sFiles, sCC, sBCC);
    return QString();
}

QString TDataModuleMain::SendEmail(const QString &sPara, const QString &sAsunto, const QString &sEmail,
                                   const QString &sAdjuntos)
{
    // The window is freed again when filling it fails, so that no hidden window is left behind.
    std::unique_ptr<QWidget> window(TFormRegistry::Create(QStringLiteral("TFormHTML"), nullptr));
    // A child of the main window rather than of the active one: closing a report window must not take
    // a mail being written with it.
    if (QWidget *parent = MainForm ? MainForm : QApplication::activeWindow())
        window->setParent(parent, window->windowFlags() | Qt::Window);
    const auto setting = [this](const char *column) { return Configuracion->FieldByName(QLatin1String(column)); };
    part<QLineEdit>(window.get(), "EditPara")->setText(sPara);
    part<QLineEdit>(window.get(), "EditCC")->setText(setting("SMTPEmailCC")->AsString());
    part<QLineEdit>(window.get(), "EditBCC")->setText(setting("SMTPEmailBCC")->AsString());
    part<QLineEdit>(window.get(), "EditAsunto")->setText(sAsunto);
    if (!sAdjuntos.isEmpty())
        invoke(window.get(), "AddAttachment", Q_ARG(QString, sAdjuntos), Q_ARG(bool, false));
    window->setWindowTitle(qLocalize(QStringLiteral("Enviar"), QString()));
    if (!MailMessage::looksLikeHtml(sEmail.toUpper())) {
        invoke(window.get(), "SetEditorMode", Q_ARG(bool, false));
        part<QPlainTextEdit>(window.get(), "MemoHTML")->setPlainText(sEmail);
    } else {
        invoke(window.get(), "SetHTML", Q_ARG(QString, sEmail));
    }
    part<QAbstractButton>(window.get(), "dxBarButtonImportanciaAlta")->setChecked(setting("SMTPPrioridadAlta")->AsBoolean());
    part<QAbstractButton>(window.get(), "dxBarButtonConfirmar")->setChecked(setting("SMTPConfirmacion")->AsBoolean());
    FormHTML = window.get();
    window.release()->show();
    return QString();
}

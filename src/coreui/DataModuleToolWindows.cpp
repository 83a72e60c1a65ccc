// Windows the data module's window side opens: the SQL debug window, the report window and the mail
// editor.
#include "DataModuleWidgets.h"

#include "MailMessage.h"
#include "TDataSet.h"
#include "TDataSource.h"
#include "TFDTable.h"
#include "TField.h"
#include "TFormRegistry.h"
#include "UnitDataModuleMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

#include <memory>
#include <stdexcept>

QPointer<QWidget> FormHTML;

namespace {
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

void DataModuleWidgets::qDebugQuery(TDataSet *DS)
{
    std::unique_ptr<QWidget> window(TFormRegistry::Create(QStringLiteral("TFormSQLDebug"), nullptr));
    if (DS)
        window->setWindowTitle(DS->objectName());
    auto *source = window->findChild<TDataSource *>(QStringLiteral("BindSourceDB"));
    if (!source)
        throw std::logic_error("La ventana de SQL no tiene BindSourceDB");
    source->setDataSet(DS);
    window.release()->show();
}

void DataModuleWidgets::qPreview(const QString &sReportFile, bool bExport, const QString &sExportFile,
                                 const QString &sFilter, bool bPreview, int nQueries, const QList<TDataSet *> &pQueries,
                                 bool bPrintDialog)
{
    std::unique_ptr<QWidget> window(TFormRegistry::Create(QStringLiteral("TFormPreview"), nullptr));
    if (QWidget *active = QApplication::activeWindow())
        window->setParent(active, window->windowFlags() | Qt::Window);
    if (!QMetaObject::invokeMethod(window.get(), "qFRPreview", Q_ARG(QString, sReportFile), Q_ARG(bool, bExport),
                                   Q_ARG(QString, sExportFile), Q_ARG(QString, sFilter), Q_ARG(bool, bPreview),
                                   Q_ARG(int, nQueries), Q_ARG(QList<TDataSet *>, pQueries), Q_ARG(bool, bPrintDialog)))
        throw std::logic_error("La ventana del informe no tiene qFRPreview");
    // Shown, it frees itself when closed; with nothing shown it goes now.
    if (window->property("Tag").toInt() != 0)
        window.release();
}

void DataModuleWidgets::SendEmail(const QString &sPara, const QString &sAsunto, const QString &sEmail,
                                  const QString &sAdjuntos)
{
    // The window is freed again when filling it fails, so that no hidden window is left behind.
    std::unique_ptr<QWidget> window(TFormRegistry::Create(QStringLiteral("TFormHTML"), nullptr));
    // A child of the main window rather than of the active one: closing a report window must not take
    // a mail being written with it.
    if (QWidget *parent = MainForm ? MainForm : QApplication::activeWindow())
        window->setParent(parent, window->windowFlags() | Qt::Window);
    const auto setting = [this](const char *column) { return m_module.Configuracion->FieldByName(QLatin1String(column)); };
    part<QLineEdit>(window.get(), "EditPara")->setText(sPara);
    part<QLineEdit>(window.get(), "EditCC")->setText(setting("SMTPEmailCC")->AsString());
    part<QLineEdit>(window.get(), "EditBCC")->setText(setting("SMTPEmailBCC")->AsString());
    part<QLineEdit>(window.get(), "EditAsunto")->setText(sAsunto);
    if (!sAdjuntos.isEmpty())
        invoke(window.get(), "AddAttachment", Q_ARG(QString, sAdjuntos), Q_ARG(bool, false));
    window->setWindowTitle(m_module.qLocalize(QStringLiteral("Enviar"), QString()));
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
}

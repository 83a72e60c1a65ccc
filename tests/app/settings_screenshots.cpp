// Writes a picture of each page of the settings window, for a user with a mail account, a signature, a
// look and fields of their own, into the folder given as the argument. Needs the local cloud store
// (FONDALIA_* environment).
#include "DataModuleWidgets.h"
#include "ListWindowTestHelpers.h"
#include "TFDQuery.h"
#include "TFDTable.h"
#include "THtmlEditor.h"
#include "UnitFormConfiguracion.h"
#include "UnitFormHTML.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTabWidget>
#include <QTest>
#include <QTextStream>

namespace {
// Returns the bytes of a file or Qt resource, or an empty array when it cannot be opened, so a
// missing image leaves the column empty instead of failing.
QByteArray resource(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Appends one row to the window's field-definition query; definition must hold at least five
// strings, in the order of columns.
void addField(TFormConfiguracion &window, const QStringList &definition)
{
    TDataSet *fields = window.QueryCampos;
    fields->Append();
    const QStringList columns = {"Tabla", "Campo", "Tipo", "Etiqueta", "Propiedades"};
    for (int i = 0; i < columns.size(); ++i)
        fields->FieldByName(columns.at(i))->setAsString(definition.at(i));
    fields->Post();
}
}

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    DataModuleWidgets::Register();
    // Checked after QApplication is built, because it removes Qt's own options from argc and argv.
    if (argc != 2) {
        QTextStream(stderr) << "usage: settings_screenshots FOLDER" << Qt::endl;
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // Exits with status 1 when sign-in fails.
    SignedInUser user(false);
    if (!user.signedIn())
        return 1;
    TDataModuleMain *module = user.module().module();
    // Copies the CONFIGURACION partition of tulp into the signed-in user's, then loads it into
    // Configuracion so that there is a row to edit.
    module->CopyDataFromPartitions(QStringLiteral("CONFIGURACION"), QStringLiteral("tulp"), user.user());
    module->QueryEntities(QStringLiteral("CONFIGURACION"), module->Configuracion);
    TFDTable *settings = module->Configuracion;
    // The settings row is put into edit mode and never posted; Cancel at the end discards the
    // sample values.
    settings->Edit();
    const QList<QPair<QString, QVariant>> values = {
        {"Nombre", "Casa de Ana y Luis"},
        {"SMTPNombre", "Ana Pérez"},
        {"SMTPEmail", "ana@example.com"},
        {"SMTPServidor", "smtp.example.com"},
        {"SMTPUsuario", "ana@example.com"},
        {"SMTPPassword", "clave-de-ejemplo"},
        {"SMTPEmailBCC", "archivo@example.com"},
        {"SMTPConfirmacion", true},
        {"EmailAsunto", "Cuentas de casa"},
        {"EmailCuerpo", "<p>Hola:</p><p>Te envío las <b>cuentas de casa</b> de este mes.</p>"
                        "<p style=\"color: #2f7f4f\"><i>Ana Pérez</i></p>"},
        {"ImagenCabecera", resource(QStringLiteral(":/app/logo.png"))},
        {"ImagenFondo", resource(QStringLiteral(":/app/fondo.png"))},
    };
    // Structured bindings over the pairs assign each sample value to its column by name.
    for (const auto &[column, value] : values)
        settings->FieldByName(column)->setValue(value);

    TFormConfiguracion window;
    const QList<QStringList> fields = {
        {"CUENTAS", "Titular", "Texto", "Titular", "Tab=Datos propios,Top=10"},
        {"CUENTAS", "Apertura", "Fecha", "Apertura", "Tab=Datos propios,Top=40"},
        {"REMITENTES", "Cliente", "Sí/No", "Es cliente", "Tab=Otros,Top=10"},
        {"DIARIO", "Justificante", "Imagen", "Justificante", "Tab=Documentos,Height=200"},
    };
    for (const QStringList &definition : fields)
        addField(window, definition);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    const QStringList pictures = {"settings-system.png", "settings-signature.png", "settings-look.png",
                                  "settings-fields.png"};
    // Page index i matches pictures[i]: system, signature, look, fields.
    for (int page = 0; page < pictures.size(); ++page) {
        window.TabControl->setCurrentIndex(page);
        // Runs only on page 1 and only when the window has an editor; the returned HTML is
        // discarded.
        if (TFormHTML *editor = window.FormHTMLEditor(); page == 1 && editor)
            editor->GetHTML();   // the page is there
        // The signature page gets 1.5 seconds to render, and the other pages 300 ms.
        QTest::qWait(page == 1 ? 1500 : 300);
        // grab renders the widget's own contents, without the window frame; the result of save is
        // not checked.
        window.grab().save(folder.filePath(pictures.at(page)));
    }
    // reject closes without accepting, and Cancel drops the unposted edits to the settings row.
    window.reject();
    settings->Cancel();
    return 0;
}

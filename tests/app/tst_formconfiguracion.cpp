/*
 * Exercises the settings window for a user signed in to the local cloud store. It is driven in two
 * ways: as the modal run by the main window's settings action, answered step by step through
 * ModalSteps, and as a TFormConfiguracion built directly. Checks compare three places: the cloud
 * rows read back with TableClient, the local SQLite cache reached through db(), and the module's
 * Configuracion dataset. FaultProxy sits between the module and the store to reset, hold or count
 * chosen requests, while the Unreachable endpoint makes cloud calls fail. cleanup restores the
 * endpoint and lifts query_only after each slot, and some slots call it mid-test before reading
 * back; added fields stay in the shared account, so each slot takes fresh names from
 * m_fieldNumber.
 */
#include "BlobClient.h"
#include "DataModuleWidgets.h"
#include "FaultProxy.h"
#include "ListWindowTestHelpers.h"
#include "LocalCloudStore.h"
#include "Main.h"
#include "MemoryCredentialStore.h"
#include "ModalSteps.h"
#include "SchemaColumnType.h"
#include "StoreLimits.h"
#include "TBindSourceDB.h"
#include "TColorComboBox.h"
#include "TFDConnection.h"
#include "TFDQuery.h"
#include "TFDSQLiteBackup.h"
#include "TFDTable.h"
#include "THtmlEditor.h"
#include "TMemo.h"
#include "TQDBFormListPrueba.h"
#include "TSpeedButton.h"
#include "TableClient.h"
#include "TwwCheckbox.h"
#include "TwwDataGrid.h"
#include "TwwEdit.h"
#include "UnitFormConfiguracion.h"
#include "UnitFormHTML.h"
#include "UnitFormLogin.h"
#include "UnitQDBForm.h"
#include "UnitQFormHelpers.h"
#include "WindowClasses.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTabWidget>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {
// An endpoint the tests swap into the module's AzureConnectionInfo when the cloud must not be
// reached; the slots that use it expect a "could not save, add or remove" message.
const QString Unreachable = QStringLiteral("http://127.0.0.1:9/devstoreaccount1");

// Casts a modal to the settings window. A different window aborts the whole run and names the
// class that came up instead, because every later step would work on a null pointer.
TFormConfiguracion *settingsWindow(QWidget *modal)
{
    auto *window = qobject_cast<TFormConfiguracion *>(modal);
    if (!window)
        qFatal("the settings window was expected, not %s", modal->metaObject()->className());
    return window;
}

// Finds a child of type T by object name and aborts when it is missing. Controls that the window
// does not expose as members are reached this way.
template <typename T>
T *control(QWidget *window, const QString &name)
{
    auto *found = window->findChild<T *>(name);
    if (!found)
        qFatal("no control %s", qPrintable(name));
    return found;
}

// Types text as key presses (any characters), over what a line edit holds.
void typeInto(QWidget *edit, const QString &text)
{
    // Selecting everything first makes the typed text replace what the line edit held, as when a
    // user types over a field; other widgets just receive the key events.
    if (auto *line = qobject_cast<QLineEdit *>(edit))
        line->selectAll();
    for (const QChar character : text) {
        // Key code 0 with the character as the event's text: widgets insert the text, so accented
        // letters, quotes and "@" arrive without needing a key code.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
        QApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(character));
        QApplication::sendEvent(edit, &release);
    }
}

// A shown colour as the settings row stores it: red in the lowest byte.
quint32 storedColour(const QColor &color)
{
    // Worked example: QColor(0x11, 0x22, 0x33) gives 0x11 | 0x2200 | 0x330000 = 0x332211, the
    // value settingsReachTheCloud expects in ColorCabeceraA. Qt::red gives 0x0000FF.
    return quint32(color.red()) | quint32(color.green()) << 8 | quint32(color.blue()) << 16;
}

// The column values of a cloud row without its time stamp.
QMap<QString, QString> values(const CloudRow &row)
{
    // Timestamp changes on every write, so it is left out to let rows from before and after an
    // action compare equal.
    QMap<QString, QString> values;
    for (const CloudColumn &column : row.columns) {
        if (column.name != QLatin1String("Timestamp"))
            values.insert(column.name, column.value);
    }
    return values;
}
}

// The settings window, driven offscreen through the main window's settings action and on its own, over a
// user of the local cloud store.
class TestFormConfiguracion : public QObject {
    Q_OBJECT
    std::unique_ptr<SignedInUser> m_user;
    // Main window whose settings action the modal tests run; it is built at the end of
    // initTestCase, after the settings row has been prepared in the cloud.
    std::unique_ptr<TMainForm> m_main;
    // Folder for the pictures that writePicture and largePictureIsOfferedSmaller save; it is
    // removed together with the test object.
    QTemporaryDir m_files;
    // Texts the module reported through its message handler. init clears it before every slot, so
    // each slot counts only its own messages.
    QStringList m_messages;
    // Raised by newFieldName and never reset, so field names are not repeated within a run even
    // though definitions from earlier slots stay in the account.
    int m_fieldNumber = 0;

    // The data module of the signed-in user; its Configuracion, Cuentas and connection are what
    // the checks read.
    TDataModuleMain *module() const { return m_user->module().module(); }
    // The local cache connection; query_only and direct SQL checks go through it.
    TFDConnection *db() const { return module()->FDConnectionLocal; }
    const QStringList &messages() const { return m_messages; }
    QList<CloudRow> cloudRows(const QString &table) const
    {
        // Every row of table under the user's partition, limited to 1000, read straight from the
        // store's configured endpoint. It ignores the module's AzureConnectionInfo, so checks
        // still reach the store while the module points at Unreachable or a proxy.
        return TableClient(LocalCloudStore::settings())
            .queryEntities(table, QStringLiteral("PartitionKey eq '%1'").arg(m_user->user()), 1000)
            .rows;
    }
    // The first settings row of the user, or an empty CloudRow when there is none.
    CloudRow settingsRow() const { return cloudRows(QStringLiteral("CONFIGURACION")).value(0); }
    // The user's schema row for table, given as "name=value" strings such as "Propio3=number";
    // rows are matched by RowKey equal to the table name.
    QStringList schemaColumns(const QString &table) const
    {
        QStringList columns;
        for (const CloudRow &row : cloudRows(QStringLiteral("schema"))) {
            if (row.value(QStringLiteral("RowKey")) == table) {
                for (const CloudColumn &column : row.columns)
                    columns << column.name + QLatin1Char('=') + column.value;
            }
        }
        // Timestamp is dropped because it changes with every write, which lets before-and-after
        // lists compare equal.
        columns.removeIf([](const QString &column) { return column.startsWith(QLatin1String("Timestamp=")); });
        return columns;
    }
    // "Campo" of every definition row in the cloud that is not deleted.
    QStringList cloudDefinitions() const
    {
        QStringList fields;
        for (const CloudRow &row : cloudRows(QStringLiteral("CAMPOS"))) {
            if (row.value(QStringLiteral("Deleted")) != QLatin1String("true"))
                fields << row.value(QStringLiteral("Campo"));
        }
        // Sorted, so lists taken before and after an action compare equal whatever order the store
        // returns rows in.
        fields.sort();
        return fields;
    }
    // Every Campo in the cache's CAMPOS table, sorted. No Deleted filter is applied here, unlike
    // cloudDefinitions.
    QStringList localDefinitions() const
    {
        QStringList fields;
        TFDQuery query;
        query.setConnection(db());
        query.Open(QStringLiteral("SELECT Campo FROM CAMPOS"));
        for (query.First(); !query.Eof(); query.Next())
            fields << query.FieldByName(QStringLiteral("Campo"))->AsString();
        fields.sort();
        return fields;
    }
    // Declared type of a local column; empty when the table has no such column.
    QString localColumnType(const QString &table, const QString &column) const
    {
        // The connection's lock is held for as long as the raw statement is stepped.
        auto lock = db()->lock();
        SqlStatement info = db()->Prepare(QStringLiteral("PRAGMA table_info([%1])").arg(table));
        while (info.step()) {
            // Returns the declared type as written when the column was made, for example
            // "NVARCHAR(255)" or "FLOAT".
            if (info.column(1).toString() == column)
                return info.column(2).toString();
        }
        return QString();
    }
    // Worked example: the first call in a run gives "Propio1"; a later newFieldName("Vuelve")
    // after four more calls gives "Vuelve6".
    QString newFieldName(const QString &prefix = QStringLiteral("Propio")) { return prefix + QString::number(++m_fieldNumber); }
    // Starts a new definition with the toolbar's "Crear" and fills it in.
    void startDefinition(TFormConfiguracion *window, const QString &tabla, const QString &campo, const QString &tipo,
                         const QString &etiqueta = QStringLiteral("Etiqueta"))
    {
        // While the new row is being inserted, the definitions grid must allow editing and keep
        // rows resizable; after posting, addedFieldOfEachType expects row selection instead.
        window->Helpers->SpeedButton6->click();
        QCOMPARE(window->QueryCampos->State(), TDataSet::dsInsert);
        QVERIFY(window->wwDataGridCampos->Options().testFlag(TwwDataGrid::dgEditing));
        QVERIFY(window->wwDataGridCampos->Options().testFlag(TwwDataGrid::dgRowResize));
        // The values are set on the dataset rather than typed into grid cells, so the result does
        // not depend on which cell has the focus.
        TDataSet *definition = window->QueryCampos;
        definition->FieldByName(QStringLiteral("Tabla"))->setAsString(tabla);
        definition->FieldByName(QStringLiteral("Campo"))->setAsString(campo);
        definition->FieldByName(QStringLiteral("Tipo"))->setAsString(tipo);
        definition->FieldByName(QStringLiteral("Etiqueta"))->setAsString(etiqueta);
    }
    // The toolbar's "Aceptar".
    void postDefinition(TFormConfiguracion *window) { window->Helpers->SpeedButton9->click(); }
    // Adds the text field campo of "CUENTAS" through the window; then another device changes its label to
    // "Del otro". rowKey: the definition's key.
    void defineThenChangeElsewhere(TFormConfiguracion *window, const QString &campo, QString *rowKey)
    {
        startDefinition(window, QStringLiteral("CUENTAS"), campo, QStringLiteral("Texto"));
        postDefinition(window);
        // A message here means the addition failed and no row exists to change; the callers check
        // currentTestFailed and stop.
        QVERIFY(messages().isEmpty());
        TableClient client(LocalCloudStore::settings());
        *rowKey = window->QueryCampos->FieldByName(QStringLiteral("RowKey"))->AsString();
        // The other device's change goes straight to the cloud, so the window still shows the
        // label it wrote itself.
        CloudRow other = client.readEntity(QStringLiteral("CAMPOS"), m_user->user(), *rowKey).value();
        other.setColumn(QStringLiteral("Etiqueta"), QStringLiteral("Del otro"));
        QVERIFY(client.updateEntity(QStringLiteral("CAMPOS"), other));
    }
    // Runs the main window's settings action, answering its modal windows with the steps.
    void runSettings(QList<ModalSteps::Step> steps)
    {
        // ModalSteps answers each modal window in turn with the next step. left() being 0 proves
        // that every expected window came up.
        ModalSteps answers(std::move(steps));
        m_main->ActionEmpresasExecute();
        // The count is checked once ActionEmpresasExecute returns, that is, after the settings
        // window has closed for good.
        QCOMPARE(answers.left(), 0);
    }
    // Runs the settings action: edit's "Aceptar" follows a picture button, answered with picture. True when
    // the window did not come back (the cloud took the settings); otherwise it is cancelled.
    bool savedWithPicture(ModalSteps::Step edit, const QString &picture)
    {
        // The third step only runs if the settings window comes up again after Aceptar. It records
        // that and cancels, so the action always ends; left() is not checked because that step is
        // optional.
        bool offeredAgain = false;
        ModalSteps answers({std::move(edit), choose(picture), [&](QWidget *modal) {
                                offeredAgain = true;
                                settingsWindow(modal)->ButtonCancel->click();
                            }});
        m_main->ActionEmpresasExecute();
        return !offeredAgain;
    }
    QString writePicture(const QString &name, const QColor &color)
    {
        // A 24×12 solid picture, small enough that the tests compare its file bytes with the
        // base64 the cloud row holds.
        QImage image(24, 12, QImage::Format_RGB32);
        image.fill(color);
        const QString path = m_files.filePath(name);
        image.save(path);
        return path;
    }
    static ModalSteps::Step choose(const QString &path)
    {
        // The step answers the file dialog that a picture button opens, with the path captured by
        // value so it outlives the caller's locals.
        return [path](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            QVERIFY(dialog);
            // The dialog must offer exactly these three filters, in this order.
            QCOMPARE(dialog->nameFilters().join(QLatin1Char('|')),
                     QStringLiteral("JPEG Image File (*.jpg)|JPEG Image File (*.jpeg)|PNG (*.png)"));
            // As typed into the file name box (selectFile leaves the box alone while it has the focus).
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(path);
            static_cast<QDialog *>(dialog)->accept();
        };
    }

private slots:
    void initTestCase()
    {
        DataModuleWidgets::Register();
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY2(LocalCloudStore::settings().isComplete(), LocalCloudStore::notConfigured);
        RegisterWindowClasses();
        // The signed-in user whose module and partition every slot uses; signedIn() must be true
        // before anything else runs.
        m_user = std::make_unique<SignedInUser>(false);
        QVERIFY(m_user->signedIn());
        // Every message the module would show is recorded instead and answered with 1, so no
        // message box blocks the offscreen run.
        module()->setMessageHandler([this](const QString &text, TDataModuleMain::MessageKind) {
            m_messages << text;
            return 1;
        });
        // The settings row of a new account: the template's, with a colour stored as 0.
        module()->CopyDataFromPartitions(QStringLiteral("CONFIGURACION"), QStringLiteral("tulp"), m_user->user());
        // The copied row is read back from the cloud, and ColorCabeceraB is written as the
        // Edm.Double 0.0 before the main window is built.
        CloudRow row = settingsRow();
        row.setColumn(QStringLiteral("ColorCabeceraB"), QStringLiteral("0.0"), QStringLiteral("Edm.Double"), true);
        QVERIFY(TableClient(LocalCloudStore::settings()).updateEntity(QStringLiteral("CONFIGURACION"), row));
        // MemoryCredentialStore keeps sign-in credentials in memory for this run.
        m_main = std::make_unique<TMainForm>(std::make_unique<MemoryCredentialStore>());
    }

    // Message counts in every slot start from zero.
    void init() { m_messages.clear(); }

    // Undoes the two ways slots break the module: a swapped endpoint and query_only on the cache.
    // Slots also call it mid-test so that the read-backs and retries that follow reach the real
    // store.
    void cleanup()
    {
        module()->AzureConnectionInfo = LocalCloudStore::settings();
        // query_only set to 1 makes SQLite refuse every write on this connection; 0 allows writes
        // again.
        db()->ExecSQL(QStringLiteral("PRAGMA query_only = 0"));
    }

    // What the user sets is written to the cloud on "Aceptar", and the window shows it again from the cloud.
    void settingsReachTheCloud()
    {
        // Each entry is a control name, a cloud column and the text typed. The password holds both
        // kinds of quote, so it must reach the cloud whole.
        const QList<QStringList> edits = {
            {"DBEditNombre", "Nombre", "Casa López"},
            {"DBEditDecimalesMoneda", "DecimalesMoneda", "3"},
            {"DBEditSMTPServidor", "SMTPServidor", "smtp.example.com"},
            {"DBEditSMTPPuerto", "SMTPPuerto", "465"},
            {"DBComboEditSMTPTLS", "SMTPTLS", "SSL"},
            {"DBEditSMTPUsuario", "SMTPUsuario", "ana"},
            {"DBEditSMTPPassword", "SMTPPassword", "cl'a\"ve"},
            {"DBEditSMTPEmailCC", "SMTPEmailCC", "copia@example.com"},
            {"DBEditEmailAsunto", "EmailAsunto", "Saludos"},
            {"DBEditFuenteCabeceraSize", "FuenteCabeceraSize", "24"},
        };
        // The logo's bytes are read so that ImagenCabecera, held as base64 in the row, can be
        // compared byte for byte.
        const QString logo = writePicture(QStringLiteral("logo.png"), Qt::darkGreen);
        QFile logoFile(logo);
        QVERIFY(logoFile.open(QIODevice::ReadOnly));
        const QByteArray logoBytes = logoFile.readAll();

        // Two steps: the settings window itself, then the file dialog that cxButton4 opens,
        // answered with the logo.
        runSettings({[&](QWidget *modal) {
                         TFormConfiguracion *window = settingsWindow(modal);
                         QCOMPARE(window->windowTitle(), QStringLiteral("Configuración general"));
                         QCOMPARE(window->DBEditSMTPPassword->echoMode(), QLineEdit::Password);
                         // A colour stored as 0 shows opaque black.
                         QCOMPARE(window->cxDBColorComboBoxB->Color(), QColor(Qt::black));
                         for (const QStringList &edit : edits)
                             typeInto(control<QWidget>(window, edit.at(0)), edit.at(2));
                         // Clicking the checkbox must turn SMTPConfirmacion on; it is read back
                         // below as "true" regardless of case.
                         control<TwwCheckbox>(window, QStringLiteral("DBCheckBoxSMTPConfirmacion"))->click();
                         typeInto(window->cxDBMemoEstandar, QStringLiteral("Un saludo"));
                         // Stored as 0x332211 by the red-in-the-lowest-byte rule that storedColour
                         // follows.
                         window->cxDBColorComboBoxA->setColor(QColor(0x11, 0x22, 0x33));
                         // The template's settings start with a bold caption; unticking it must
                         // store FuenteCabeceraBold as 0.
                         QVERIFY(window->CheckBoxNegrita->isChecked());
                         QVERIFY(window->LabelInfo->font().bold());
                         window->CheckBoxNegrita->click();
                         window->ComboColorBoxFuente->setColor(Qt::red);
                         // The preview of the header's caption follows.
                         QVERIFY(!window->LabelInfo->font().bold());
                         QCOMPARE(window->LabelInfo->palette().color(QPalette::WindowText), QColor(Qt::red));
                         // The picture button opens the dialog answered by the second step; once
                         // it returns, the header picture must be loaded.
                         window->cxButton4->click();
                         QVERIFY(!window->DBImageCabecera->pixmap().isNull());
                         window->ButtonAceptar->click();
                     },
                     choose(logo)});

        QVERIFY(messages().isEmpty());
        const CloudRow row = settingsRow();
        for (const QStringList &edit : edits) {
            const QString stored = row.value(edit.at(1));
            bool number = false;
            // Entries that parse as numbers, such as "3", "465" and "24", are compared as doubles,
            // since the cloud may hold them as "3.0"; the other entries are compared as text.
            const double value = edit.at(2).toDouble(&number);
            if (number)
                QCOMPARE(stored.toDouble(), value);
            else
                QCOMPARE(stored, edit.at(2));
        }
        QCOMPARE(row.value(QStringLiteral("SMTPConfirmacion")).toLower(), QStringLiteral("true"));
        QCOMPARE(row.value(QStringLiteral("EmailCuerpo")), QStringLiteral("Un saludo"));
        // 0x11, 0x22, 0x33 stored as 0x332211; the red font colour below is stored as 0x0000FF.
        QCOMPARE(row.value(QStringLiteral("ColorCabeceraA")).toDouble(), double(0x332211));
        QCOMPARE(row.value(QStringLiteral("ColorCabeceraB")).toDouble(), 0.0);
        QCOMPARE(row.value(QStringLiteral("FuenteCabeceraColor")).toDouble(), double(0x0000FF));
        QCOMPARE(row.value(QStringLiteral("FuenteCabeceraBold")).toDouble(), 0.0);
        QCOMPARE(QByteArray::fromBase64(row.value(QStringLiteral("ImagenCabecera")).toLatin1()), logoBytes);
        // Saving must leave the module's dataset out of edit mode and showing the new name.
        QCOMPARE(module()->Configuracion->State(), TDataSet::dsBrowse);
        QCOMPARE(module()->Configuracion->FieldByName(QStringLiteral("Nombre"))->AsString(), QStringLiteral("Casa López"));

        // A cache without the row reads it from the cloud again.
        db()->ExecSQL(QStringLiteral("DELETE FROM CONFIGURACION"));
        // Refresh makes the dataset drop the row it held, so the next opening must go to the cloud
        // for the settings.
        module()->Configuracion->Refresh();
        runSettings({[&](QWidget *modal) {
            TFormConfiguracion *window = settingsWindow(modal);
            for (const QStringList &edit : edits)
                QCOMPARE(control<QLineEdit>(window, edit.at(0))->text(), edit.at(2));
            QCOMPARE(window->cxDBMemoEstandar->toPlainText(), QStringLiteral("Un saludo"));
            // "Un saludo" has no closing tag, so the body reopens in text mode rather than HTML.
            QVERIFY(window->cxRadioButtonText->isChecked());
            QVERIFY(control<TwwCheckbox>(window, QStringLiteral("DBCheckBoxSMTPConfirmacion"))->isChecked());
            QCOMPARE(window->cxDBColorComboBoxA->Color(), QColor(0x11, 0x22, 0x33));
            QCOMPARE(window->cxDBColorComboBoxB->Color(), QColor(Qt::black));
            QVERIFY(!window->CheckBoxNegrita->isChecked());
            QVERIFY(!window->DBImageCabecera->pixmap().isNull());
            // Only the header picture was set; the background picture stays empty.
            QVERIFY(window->DBImageFondo->pixmap().isNull());
            window->ButtonCancel->click();
        }});
    }

    // "Cancelar" writes nothing, whatever was changed, and keeps the cache.
    void cancelWritesNothing()
    {
        // Cloud values and the cached name are taken before any change, for comparison after
        // Cancelar.
        const QMap<QString, QString> before = values(settingsRow());
        const QString name = module()->Configuracion->FieldByName(QStringLiteral("Nombre"))->AsString();
        runSettings({[&](QWidget *modal) {
                         TFormConfiguracion *window = settingsWindow(modal);
                         typeInto(control<QWidget>(window, QStringLiteral("DBEditNombre")), QStringLiteral("Nunca"));
                         window->cxDBColorComboBoxA->setColor(Qt::red);
                         window->CheckBoxNegrita->click();
                         // cxButton2 picks the background picture through the second step. After
                         // Cancelar, ImagenFondo must still be empty in the dataset.
                         window->cxButton2->click();
                         window->cxButton5->click();
                         // Deleting the cache is ticked too, but Cancelar must leave the snapshot
                         // file in place.
                         window->CheckBoxDeleteCache->setChecked(true);
                         window->ButtonCancel->click();
                     },
                     choose(writePicture(QStringLiteral("fondo.png"), Qt::blue))});
        QCOMPARE(values(settingsRow()), before);
        QCOMPARE(module()->Configuracion->State(), TDataSet::dsBrowse);
        QCOMPARE(module()->Configuracion->FieldByName(QStringLiteral("Nombre"))->AsString(), name);
        QVERIFY(module()->Configuracion->FieldByName(QStringLiteral("ImagenFondo"))->AsBytes().isEmpty());
        QVERIFY(QFileInfo::exists(module()->sPath + QStringLiteral("DB.db")));
        QVERIFY(messages().isEmpty());
    }

    // A picture over the store's 64 KB is offered smaller: taken, it fits and reaches the cloud; declined,
    // nothing changes.
    void largePictureIsOfferedSmaller_data()
    {
        QTest::addColumn<int>("answer");
        // The value the handler returns to the yes/no question. Under 6, the checks expect a
        // smaller picture in the cloud; under 7, an unchanged one.
        QTest::newRow("made smaller") << 6;
        QTest::newRow("declined") << 7;
    }
    void largePictureIsOfferedSmaller()
    {
        QFETCH(int, answer);
        // Noise from a fixed seed, 23, compresses poorly and the same way on every run, so a
        // 400×400 PNG is over MaxBinaryBytes, as the next checks assert.
        QImage noise(400, 400, QImage::Format_RGB32);
        QRandomGenerator random(23);
        for (int y = 0; y < noise.height(); ++y) {
            for (int x = 0; x < noise.width(); ++x)
                noise.setPixel(x, y, random.generate());
        }
        const QString path = m_files.filePath(QStringLiteral("grande.png"));
        QVERIFY(noise.save(path));
        QVERIFY(QFileInfo(path).size() > StoreLimits::MaxBinaryBytes);
        const QString before = settingsRow().value(QStringLiteral("ImagenFondo"));
        QStringList asked;
        // Only the yes/no question gets the row's answer and is kept in asked; every other message
        // is recorded as usual and answered with 1.
        module()->setMessageHandler([&](const QString &text, TDataModuleMain::MessageKind kind) {
            if (kind != TDataModuleMain::mkConfirmYesNo) {
                m_messages << text;
                return 1;
            }
            asked << text;
            return answer;
        });
        // Both rows must save without the window coming back: declining the smaller picture still
        // saves the other settings.
        QVERIFY(savedWithPicture(
            [&](QWidget *modal) {
                TFormConfiguracion *window = settingsWindow(modal);
                window->cxButton2->click();
                // The background shows a picture unless the offer was declined and there was none
                // before. Example: declined with an empty before gives a null pixmap.
                QCOMPARE(window->DBImageFondo->pixmap().isNull(), answer != 6 && before.isEmpty());
                window->ButtonAceptar->click();
            },
            path));
        // The plain handler is restored before the checks, because the one above captures answer
        // and asked by reference, and those locals go out of scope when the slot ends.
        module()->setMessageHandler([this](const QString &text, TDataModuleMain::MessageKind) {
            m_messages << text;
            return 1;
        });
        QCOMPARE(asked.size(), 1);
        // The question must name the file and the 64 KB limit.
        QVERIFY2(asked.first().contains(QLatin1String("grande.png")) && asked.first().contains(QLatin1String("64 KB")),
                 qPrintable(asked.first()));
        QVERIFY(messages().isEmpty());
        if (answer == 6) {
            const QByteArray stored = QByteArray::fromBase64(settingsRow().value(QStringLiteral("ImagenFondo")).toLatin1());
            // Accepted: the stored bytes must fit the limit and still decode as a picture.
            QVERIFY(stored.size() <= StoreLimits::MaxBinaryBytes);
            QVERIFY(!QImage::fromData(stored).isNull());
        } else {
            QCOMPARE(settingsRow().value(QStringLiteral("ImagenFondo")), before);
        }
    }

    // Settings the cloud cannot receive are not posted; the window comes back as the user left it.
    void settingsUnderACutConnection()
    {
        const QMap<QString, QString> before = values(settingsRow());
        runSettings({[&](QWidget *modal) {
                         TFormConfiguracion *window = settingsWindow(modal);
                         typeInto(control<QWidget>(window, QStringLiteral("DBEditNombre")), QStringLiteral("Sin red"));
                         // The endpoint is swapped while the window is open, so the window loaded
                         // its settings from the real store and only the save fails.
                         module()->AzureConnectionInfo.tableEndpoint = Unreachable;
                         window->ButtonAceptar->click();
                     },
                     [&](QWidget *modal) {
                         TFormConfiguracion *window = settingsWindow(modal);
                         QCOMPARE(messages().size(), 1);
                         QVERIFY(messages().first().startsWith(QStringLiteral("No se ha podido guardar la configuración")));
                         QCOMPARE(control<QLineEdit>(window, QStringLiteral("DBEditNombre"))->text(), QStringLiteral("Sin red"));
                         // Neither the cache nor the cloud took the name: the failed save wrote
                         // nothing locally either.
                         QCOMPARE(db()->ExecSQLScalar(QStringLiteral("SELECT Nombre FROM CONFIGURACION")).toString(),
                                  before.value(QStringLiteral("Nombre")));
                         QCOMPARE(values(settingsRow()), before);
                         // With the endpoint restored, a second Aceptar must save both copies
                         // without a further message.
                         module()->AzureConnectionInfo = LocalCloudStore::settings();
                         window->ButtonAceptar->click();
                     }});
        QCOMPARE(settingsRow().value(QStringLiteral("Nombre")), QStringLiteral("Sin red"));
        QCOMPARE(db()->ExecSQLScalar(QStringLiteral("SELECT Nombre FROM CONFIGURACION")).toString(), QStringLiteral("Sin red"));
        // Still one message: the successful retry adds none.
        QCOMPARE(messages().size(), 1);
    }

    // Settings the cloud took but whose answer was lost count as saved, picture and colours included.
    void settingsWithoutAnswer()
    {
        const QString logo = writePicture(QStringLiteral("perdido.png"), Qt::darkCyan);
        QFile logoFile(logo);
        QVERIFY(logoFile.open(QIODevice::ReadOnly));
        const QByteArray logoBytes = logoFile.readAll();
        // The proxy forwards to the real endpoint and resets the connection on the first MERGE of
        // CONFIGURACION, which stands for a save whose answer is lost.
        FaultProxy proxy(LocalCloudStore::settings().tableEndpoint);
        proxy.failAt("MERGE /devstoreaccount1/CONFIGURACION(", 1, FaultProxy::Fault::Reset);
        const bool saved = savedWithPicture(
            [&](QWidget *modal) {
                TFormConfiguracion *window = settingsWindow(modal);
                typeInto(control<QWidget>(window, QStringLiteral("DBEditNombre")), QStringLiteral("Sin respuesta"));
                window->cxDBColorComboBoxA->setColor(QColor(0x44, 0x55, 0x66));
                window->cxButton4->click();
                // The endpoint is swapped only after the picture has been chosen, so that only the
                // save goes through the proxy.
                module()->AzureConnectionInfo.tableEndpoint = proxy.url();
                window->ButtonAceptar->click();
            },
            logo);
        // The module is pointed back at the store before the checks, because the proxy is
        // destroyed when this slot returns.
        cleanup();
        // Exactly one MERGE went through the proxy: the lost answer did not lead to another write.
        QCOMPARE(proxy.requests("MERGE /devstoreaccount1/CONFIGURACION("), 1);
        QVERIFY2(messages().isEmpty(), qPrintable(messages().join(QLatin1Char('\n'))));
        // saved is true when the window was not offered again, so the lost answer counted as
        // saved.
        QVERIFY(saved);
        const CloudRow row = settingsRow();
        QCOMPARE(row.value(QStringLiteral("Nombre")), QStringLiteral("Sin respuesta"));
        QCOMPARE(QByteArray::fromBase64(row.value(QStringLiteral("ImagenCabecera")).toLatin1()), logoBytes);
        QCOMPARE(module()->Configuracion->FieldByName(QStringLiteral("Nombre"))->AsString(), QStringLiteral("Sin respuesta"));
    }

    // Settings another device saved while the window was open are not overwritten unasked: the user is
    // told, and then either keeps the other device's settings (Cancelar) or puts these in their place.
    void settingsChangedOnAnotherDevice_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::newRow("keep the other device's") << false;
        QTest::newRow("put these in their place") << true;
    }
    void settingsChangedOnAnotherDevice()
    {
        QFETCH(bool, replace);
        const QString mine = replace ? QStringLiteral("Casa nueva") : QStringLiteral("Casa vieja");
        runSettings({[&](QWidget *modal) {
                         TFormConfiguracion *window = settingsWindow(modal);
                         // The other device's name is written straight to the cloud while this
                         // window is open with the earlier settings.
                         CloudRow other = settingsRow();
                         other.setColumn(QStringLiteral("Nombre"), QStringLiteral("Casa del otro"));
                         QVERIFY(TableClient(LocalCloudStore::settings()).updateEntity(QStringLiteral("CONFIGURACION"), other));
                         typeInto(control<QWidget>(window, QStringLiteral("DBEditNombre")), mine);
                         window->ButtonAceptar->click();
                     },
                     [&](QWidget *modal) {
                         TFormConfiguracion *window = settingsWindow(modal);
                         QCOMPARE(messages().size(), 1);
                         QVERIFY2(messages().first().startsWith(QStringLiteral("Otro dispositivo ha cambiado la configuración")),
                                  qPrintable(messages().first()));
                         QCOMPARE(settingsRow().value(QStringLiteral("Nombre")), QStringLiteral("Casa del otro"));
                         // ButtonAceptar saves again over the other device's name; reject() keeps
                         // the other device's settings.
                         if (replace)
                             window->ButtonAceptar->click();
                         else
                             window->reject();
                     }});
        const QString kept = replace ? mine : QStringLiteral("Casa del otro");
        QCOMPARE(settingsRow().value(QStringLiteral("Nombre")), kept);
        QCOMPARE(module()->Configuracion->FieldByName(QStringLiteral("Nombre"))->AsString(), kept);
        // One message in both rows: the second Aceptar saves without another warning.
        QCOMPARE(messages().size(), 1);
    }

    // With the store slow to answer, the window opens at once on the cached settings and takes what the
    // other device changed when the pull ends: the user's own changes stay, and a setting both changed is
    // not saved over the other device's unasked. With the store refusing, the window shows the cache and the
    // user is told once.
    void settingsOpenOnTheCache_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("typedInto");
        QTest::addColumn<bool>("bothChanged");
        // fault: "hold" stalls the window's first read of CONFIGURACION; "refuse" points the
        // module at Unreachable. column: the setting the other device changes. typedInto: the edit
        // the user types "Mío" into, or empty. bothChanged: whether the user and the other device
        // changed the same setting.
        QTest::newRow("nothing typed") << "hold" << "SMTPServidor" << "" << false;
        QTest::newRow("another setting typed") << "hold" << "SMTPServidor" << "DBEditNombre" << false;
        QTest::newRow("the same setting typed") << "hold" << "Nombre" << "DBEditNombre" << true;
        QTest::newRow("a colour") << "hold" << "ColorCabeceraA" << "" << false;
        QTest::newRow("store refuses") << "refuse" << "SMTPServidor" << "" << false;
    }
    void settingsOpenOnTheCache()
    {
        QFETCH(QString, fault);
        QFETCH(QString, column);
        QFETCH(QString, typedInto);
        QFETCH(bool, bothChanged);
        // The cache is first brought up to date with the cloud, so cached holds exactly what the
        // window should show on opening.
        module()->QueryEntities(QStringLiteral("CONFIGURACION"), module()->Configuracion);
        const QMap<QString, QString> cached = values(settingsRow());
        const bool colour = column == QLatin1String("ColorCabeceraA");
        // Worked example: 0x00AA33 is 43571 in decimal, written to the cloud as "43571.0" of type
        // Edm.Double. Text settings get "Del otro, " followed by the data tag.
        const QString theirs = colour ? QStringLiteral("%1").arg(0x00AA33) : QStringLiteral("Del otro, ") + QTest::currentDataTag();
        CloudRow other = settingsRow();
        if (colour)
            other.setColumn(column, theirs + QStringLiteral(".0"), QStringLiteral("Edm.Double"), true);
        else
            other.setColumn(column, theirs);
        QVERIFY(TableClient(LocalCloudStore::settings()).updateEntity(QStringLiteral("CONFIGURACION"), other));
        FaultProxy proxy(LocalCloudStore::settings().tableEndpoint);
        // The first GET of CONFIGURACION through the proxy is held unanswered until release(),
        // keeping the pull pending while the window is open.
        proxy.failAt("GET /devstoreaccount1/CONFIGURACION()", 1, FaultProxy::Fault::Hold);
        module()->AzureConnectionInfo.tableEndpoint = fault == QLatin1String("hold") ? proxy.url() : Unreachable;
        const QString mine = QStringLiteral("Mío");
        // A colour is shown as its stored integer, by storedColour; any other setting is read from
        // the DBEdit that carries the column's name.
        const auto shown = [column, colour](TFormConfiguracion *window) {
            return colour ? QString::number(storedColour(window->cxDBColorComboBoxA->Color()))
                          : control<QLineEdit>(window, QStringLiteral("DBEdit") + column)->text();
        };

        QList<ModalSteps::Step> steps{[&](QWidget *modal) {
                         TFormConfiguracion *window = settingsWindow(modal);
                         // On opening, the window shows the cached value and not the other
                         // device's. Cached doubles are cut to whole numbers, so "123.0" compares
                         // as "123".
                         QCOMPARE(shown(window), colour ? QString::number(qint64(cached.value(column).toDouble()))
                                                        : cached.value(column));
                         if (fault == QLatin1String("refuse")) {
                             // The refusal message comes when the failed pull ends, possibly after
                             // the window has appeared, hence the polling compare.
                             QTRY_COMPARE(messages().size(), 1);
                             QVERIFY2(messages().first().startsWith(QStringLiteral("No se han podido traer de la nube")),
                                      qPrintable(messages().first()));
                             window->ButtonCancel->click();
                             return;
                         }
                         // The pull must still be held when the window is already showing.
                         QVERIFY(proxy.holding());
                         if (!typedInto.isEmpty())
                             typeInto(control<QWidget>(window, typedInto), mine);
                         proxy.release();
                         QTRY_VERIFY(!module()->PullPending(QStringLiteral("CONFIGURACION")));
                         // Once the pull ends, a setting both sides changed keeps the user's
                         // value; every other setting takes the other device's.
                         QCOMPARE(shown(window), bothChanged ? mine : theirs);
                         if (!typedInto.isEmpty())
                             QCOMPARE(control<QLineEdit>(window, typedInto)->text(), mine);
                         // The endpoint is restored before Aceptar so the save goes straight to
                         // the store.
                         cleanup();
                         window->ButtonAceptar->click();
                     }};
        // Only a setting changed on both sides raises the warning on save, answered here with
        // Cancelar.
        if (bothChanged) {
            steps << [&](QWidget *modal) {
                // Saving would put this setting in place of the other device's: the user is asked.
                QCOMPARE(messages().size(), 1);
                QVERIFY2(messages().first().startsWith(QStringLiteral("Otro dispositivo ha cambiado la configuración")),
                         qPrintable(messages().first()));
                settingsWindow(modal)->ButtonCancel->click();
            };
        }
        runSettings(steps);
        cleanup();
        const CloudRow saved = settingsRow();
        // In every row, the cloud keeps the other device's value for that setting.
        QCOMPARE(colour ? QString::number(qint64(saved.value(column).toDouble())) : saved.value(column), theirs);
        // In the refusal row the window was cancelled, so no save follows and nothing else is
        // checked.
        if (fault == QLatin1String("refuse"))
            return;
        QCOMPARE(messages().size(), bothChanged ? 1 : 0);
        // The user's own change to another setting is saved next to the other device's.
        if (!typedInto.isEmpty() && !bothChanged)
            QCOMPARE(saved.value(QStringLiteral("Nombre")), mine);
    }

    // An added field becomes a cloud schema word, a cloud definition, a local column of the mapped type (in
    // the cache and its snapshot) and a control of the record window.
    void addedFieldOfEachType_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("localType");
        QTest::addColumn<QString>("controlClass");
        QTest::addColumn<QString>("name");
        // Each row pairs a type the window offers with its cloud schema word, its local SQL type
        // and the class of the control the record window builds.
        QTest::newRow("Texto") << "Texto" << "string" << "NVARCHAR(255)" << "TwwEdit" << "Propio";
        QTest::newRow("Número") << "Número" << "number" << "FLOAT" << "TwwEdit" << "Propio";
        QTest::newRow("Fecha") << "Fecha" << "date" << "DATETIME" << "TwwCalendarEdit" << "Propio";
        QTest::newRow("Sí/No") << "Sí/No" << "boolean" << "BIT" << "TwwCheckbox" << "Propio";
        QTest::newRow("Imagen") << "Imagen" << "string" << "NVARCHAR(255)" << "TwwEdit" << "Propio";
        QTest::newRow("Enlace") << "Enlace" << "string" << "NVARCHAR(255)" << "TwwEdit" << "Propio";
        QTest::newRow("Memo") << "Memo" << "memo" << "MEMO" << "TMemo" << "Propio";
        QTest::newRow("Firma") << "Firma" << "binary" << "BLOB" << "TSignaturePad" << "Propio";
        // Names with accents or Greek letters must pass as field names everywhere a plain name
        // does.
        QTest::newRow("Texto named with accents") << "Texto" << "string" << "NVARCHAR(255)" << "TwwEdit" << "Año_Teléfono";
        QTest::newRow("Número named in Greek") << "Número" << "number" << "FLOAT" << "TwwEdit" << "Τιμή";
    }
    void addedFieldOfEachType()
    {
        QFETCH(QString, tipo);
        QFETCH(QString, word);
        QFETCH(QString, localType);
        QFETCH(QString, controlClass);
        QFETCH(QString, name);
        // The data-row name gets the run counter added, for example "Propio5" or "Τιμή14".
        const QString campo = newFieldName(name);
        {
            // The window lives only in this block, so everything checked after it must outlast the
            // window.
            TFormConfiguracion window;
            // The Tabla column offers CUENTAS among its picks.
            QVERIFY(window.wwDataGridCampos->ColumnByFieldName(QStringLiteral("Tabla"))->PickList().contains("CUENTAS"));
            startDefinition(&window, QStringLiteral("CUENTAS"), campo, tipo);
            postDefinition(&window);
            QCOMPARE(window.QueryCampos->State(), TDataSet::dsBrowse);
            QVERIFY(window.wwDataGridCampos->Options().testFlag(TwwDataGrid::dgRowSelect));
            QVERIFY(window.wwDataGridCampos->Options().testFlag(TwwDataGrid::dgRowResize));
            // After posting, Campo is read-only, so a field's name cannot be changed once it has
            // been added.
            QVERIFY(window.QueryCampos->FieldByName(QStringLiteral("Campo"))->ReadOnly());
        }
        QVERIFY(messages().isEmpty());
        QVERIFY(schemaColumns(QStringLiteral("CUENTAS")).contains(campo + QLatin1Char('=') + word));
        QVERIFY(cloudDefinitions().contains(campo));
        QVERIFY(localDefinitions().contains(campo));
        QCOMPARE(localColumnType(QStringLiteral("CUENTAS"), campo), localType);
        // The module's Cuentas dataset must know the new field without signing in again.
        QVERIFY(module()->Cuentas->FindField(campo));
        // The snapshot file is restored into a separate connection, to check that it also carries
        // the new column.
        TFDConnection snapshot;
        snapshot.RestoreFromFile(module()->sPath + QStringLiteral("DB.db"));
        QVERIFY(snapshot.GetFieldNames(QStringLiteral("CUENTAS")).contains(campo));

        // A list window built afterwards must hold a control named table plus field, for example
        // "CUENTASPropio5", and a grid column for the field.
        std::unique_ptr<TQDBFormListPrueba> list(m_user->openList());
        QObject *built = TForm::FindComponent(list->pFormEdit.data(), QStringLiteral("CUENTAS") + campo);
        QVERIFY(built);
        QCOMPARE(QString::fromLatin1(built->metaObject()->className()), controlClass);
        QVERIFY(list->wwDataGrid->ColumnByFieldName(campo));
    }

    // A definition the program cannot take is refused with a message before anything is written, and can
    // be corrected.
    void refusedDefinition_data()
    {
        QTest::addColumn<QString>("tabla");
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("etiqueta");
        QTest::addColumn<QString>("message");
        // Substrings the refusal text must contain, shared by the rows below.
        const QString invalid = QStringLiteral("no sirve como nombre de campo");
        const QString reserved = QStringLiteral("es una palabra reservada");
        QTest::newRow("no label") << "CUENTAS" << "Nota" << "Texto" << "" << "Todos los campos son obligatorios.";
        QTest::newRow("no name") << "CUENTAS" << "" << "Texto" << "Nota" << "Todos los campos son obligatorios.";
        QTest::newRow("blank") << "CUENTAS" << "Mi nota" << "Texto" << "Nota" << invalid;
        QTest::newRow("quote") << "CUENTAS" << "Nota'" << "Texto" << "Nota" << invalid;
        QTest::newRow("double quote") << "CUENTAS" << "No\"ta" << "Texto" << "Nota" << invalid;
        QTest::newRow("brackets") << "CUENTAS" << "[Nota]" << "Texto" << "Nota" << invalid;
        QTest::newRow("hyphen") << "CUENTAS" << "Año-1" << "Texto" << "Nota" << invalid;
        QTest::newRow("symbol") << "CUENTAS" << "Nota€" << "Texto" << "Nota" << invalid;
        QTest::newRow("leading digit") << "CUENTAS" << "1Nota" << "Texto" << "Nota" << invalid;
        QTest::newRow("sql word") << "CUENTAS" << "Select" << "Texto" << "Nota" << reserved;
        // "rowkey" in lower case must be refused as reserved too.
        QTest::newRow("row column") << "CUENTAS" << "rowkey" << "Texto" << "Nota" << reserved;
        QTest::newRow("deletion mark") << "CUENTAS" << "Deleted" << "Sí/No" << "Nota" << reserved;
        // "descripcion" stands for a column CUENTAS already has.
        QTest::newRow("existing column") << "CUENTAS" << "descripcion" << "Texto" << "Nota"
                                         << "La tabla CUENTAS ya tiene un campo llamado «descripcion».";
        QTest::newRow("unknown type") << "CUENTAS" << "Nota" << "Texto largo" << "Nota"
                                      << "El tipo «Texto largo» no existe";
        QTest::newRow("unknown table") << "NOEXISTE" << "Nota" << "Texto" << "Nota" << "La tabla «NOEXISTE» no existe";
    }
    void refusedDefinition()
    {
        QFETCH(QString, tabla);
        QFETCH(QString, campo);
        QFETCH(QString, tipo);
        QFETCH(QString, etiqueta);
        QFETCH(QString, message);
        // The four places a definition would reach are captured first, to show that nothing
        // changed after the refusal.
        const QStringList schema = schemaColumns(QStringLiteral("CUENTAS"));
        const QStringList cloud = cloudDefinitions();
        const QStringList local = localDefinitions();
        const QStringList columns = db()->GetFieldNames(QStringLiteral("CUENTAS"));
        TFDTable *settings = module()->Configuracion;
        // Configuracion is in edit before the window is built and cancelled at the end, so the
        // window's own Aceptar leaves no change to the settings.
        settings->Edit();
        TFormConfiguracion window;
        startDefinition(&window, tabla, campo, tipo, etiqueta);
        postDefinition(&window);
        QCOMPARE(messages().size(), 1);
        QVERIFY2(messages().first().contains(message), qPrintable(messages().first()));
        // The refused row stays in insert mode with Campo editable, so it can be corrected in
        // place.
        QCOMPARE(window.QueryCampos->State(), TDataSet::dsInsert);
        QVERIFY(window.wwDataGridCampos->Options().testFlag(TwwDataGrid::dgEditing));
        QVERIFY(!window.QueryCampos->FieldByName(QStringLiteral("Campo"))->ReadOnly());
        QCOMPARE(schemaColumns(QStringLiteral("CUENTAS")), schema);
        QCOMPARE(cloudDefinitions(), cloud);
        QCOMPARE(localDefinitions(), local);
        QCOMPARE(db()->GetFieldNames(QStringLiteral("CUENTAS")), columns);
        // The window's "Aceptar" does not close it over a definition that is refused.
        window.ButtonAceptar->click();
        QCOMPARE(messages().size(), 2);
        QCOMPARE(window.result(), int(QDialog::Rejected));

        // Corrected, the same definition is added, here by the window's "Aceptar".
        const QString corrected = newFieldName();
        window.QueryCampos->FieldByName(QStringLiteral("Tabla"))->setAsString(QStringLiteral("CUENTAS"));
        window.QueryCampos->FieldByName(QStringLiteral("Campo"))->setAsString(corrected);
        window.QueryCampos->FieldByName(QStringLiteral("Tipo"))->setAsString(QStringLiteral("Texto"));
        window.QueryCampos->FieldByName(QStringLiteral("Etiqueta"))->setAsString(QStringLiteral("Nota"));
        // Aceptar posts the corrected definition pending in the grid and then accepts the window.
        window.ButtonAceptar->click();
        QCOMPARE(window.result(), int(QDialog::Accepted));
        settings->Cancel();
        QCOMPARE(window.QueryCampos->State(), TDataSet::dsBrowse);
        QCOMPARE(localColumnType(QStringLiteral("CUENTAS"), corrected), QStringLiteral("NVARCHAR(255)"));
        QVERIFY(cloudDefinitions().contains(corrected));
        // The successful addition adds no message.
        QCOMPARE(messages().size(), 2);
    }

    // A field whose cloud or local write fails leaves no trace anywhere, and can be added again.
    void failedAdditionWritesNothing_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("store unreachable") << "unreachable";
        QTest::newRow("definition refused by the cloud") << "refused";
        QTest::newRow("local table refuses") << "local";
    }
    void failedAdditionWritesNothing()
    {
        QFETCH(QString, failure);
        const QString campo = newFieldName();
        const QStringList schema = schemaColumns(QStringLiteral("CUENTAS"));
        TFormConfiguracion window;
        startDefinition(&window, QStringLiteral("CUENTAS"), campo, QStringLiteral("Número"));
        if (failure == QLatin1String("unreachable")) {
            module()->AzureConnectionInfo.tableEndpoint = Unreachable;
        } else if (failure == QLatin1String("refused")) {
            // A definition row of that key is in the cloud already (deleted, so no pull brings it).
            CloudRow taken;
            taken.setColumn(QStringLiteral("PartitionKey"), m_user->user());
            taken.setColumn(QStringLiteral("RowKey"), campo);
            taken.setColumn(QStringLiteral("Deleted"), QStringLiteral("true"), QStringLiteral("Edm.Boolean"));
            QVERIFY(TableClient(LocalCloudStore::settings()).insertEntity(QStringLiteral("CAMPOS"), taken));
            window.QueryCampos->FieldByName(QStringLiteral("RowKey"))->setAsString(campo);
        } else {
            // Makes the cache refuse every write, so the local step of the addition fails after
            // the cloud has been reached.
            db()->ExecSQL(QStringLiteral("PRAGMA query_only = 1"));
        }
        postDefinition(&window);
        QCOMPARE(messages().size(), 1);
        QVERIFY2(messages().first().startsWith(QStringLiteral("No se ha podido añadir el campo «%1»").arg(campo)),
                 qPrintable(messages().first()));
        QVERIFY(messages().first().contains(QStringLiteral("No se ha guardado nada")));
        // In every row the definition stays in insert mode, ready to be posted again.
        QCOMPARE(window.QueryCampos->State(), TDataSet::dsInsert);

        // The endpoint is restored and writes are allowed again before checking that no trace is
        // left and retrying.
        cleanup();
        QCOMPARE(schemaColumns(QStringLiteral("CUENTAS")), schema);
        QVERIFY(!cloudDefinitions().contains(campo));
        QVERIFY(!localDefinitions().contains(campo));
        QVERIFY(localColumnType(QStringLiteral("CUENTAS"), campo).isEmpty());

        // The same pending row is posted again; in every row it must now be added with no further
        // message.
        postDefinition(&window);
        QCOMPARE(window.QueryCampos->State(), TDataSet::dsBrowse);
        QCOMPARE(messages().size(), 1);
        QVERIFY(schemaColumns(QStringLiteral("CUENTAS")).contains(campo + QStringLiteral("=number")));
        QVERIFY(cloudDefinitions().contains(campo));
        QCOMPARE(localColumnType(QStringLiteral("CUENTAS"), campo), QStringLiteral("FLOAT"));
    }

    // A field whose cloud answer is lost is added once: settled when the cloud can tell, told "not known"
    // and completed by saving again when it cannot; a schema column that such an addition left behind
    // does not keep the field from being added.
    void lostAnswerAddsFieldOnce_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<bool>("held");
        QTest::newRow("schema answer cut") << QByteArray("PUT /devstoreaccount1/SCHEMA(") << false;
        QTest::newRow("definition answer cut") << QByteArray("POST /devstoreaccount1/CAMPOS ") << false;
        QTest::newRow("definition unanswered") << QByteArray("POST /devstoreaccount1/CAMPOS ") << true;
        // request: the start of the request line to fault; held keeps it unanswered instead of
        // resetting it. The empty row faults nothing, but first adds the schema column on its own,
        // as an earlier addition that stopped halfway would leave it.
        QTest::newRow("column left by an earlier addition") << QByteArray() << false;
    }
    void lostAnswerAddsFieldOnce()
    {
        QFETCH(QByteArray, request);
        QFETCH(bool, held);
        const QString campo = newFieldName();
        FaultProxy proxy(LocalCloudStore::settings().tableEndpoint);
        if (request.isEmpty()) {
            // The schema column is added directly, without any definition row, before the window
            // tries to add the field.
            QVERIFY(module()->AlterSchema(QStringLiteral("CUENTAS"), campo, QStringLiteral("number"), QStringLiteral("INSERT")));
        } else {
            proxy.failAt(request, 1, held ? FaultProxy::Fault::Hold : FaultProxy::Fault::Reset);
            module()->AzureConnectionInfo.tableEndpoint = proxy.url();
            // A 2 s timeout, so the held request is given up quickly and the addition reports that
            // its outcome is not known.
            module()->AzureConnectionInfo.requestTimeoutSeconds = 2;
        }
        TFormConfiguracion window;
        startDefinition(&window, QStringLiteral("CUENTAS"), campo, QStringLiteral("Número"));
        postDefinition(&window);
        // An unanswered addition tells the user that its outcome is not known and stays in insert
        // mode; posting again completes it.
        if (held) {
            QCOMPARE(messages().size(), 1);
            QVERIFY2(messages().first().startsWith(QStringLiteral("No se sabe si el campo «%1» se ha añadido").arg(campo)),
                     qPrintable(messages().first()));
            QCOMPARE(window.QueryCampos->State(), TDataSet::dsInsert);
            postDefinition(&window);
        }
        QCOMPARE(window.QueryCampos->State(), TDataSet::dsBrowse);
        QCOMPARE(messages().size(), held ? 1 : 0);
        // Exactly one definition row, in the cloud and in the cache: the retry did not add a
        // second one.
        QCOMPARE(cloudDefinitions().count(campo), 1);
        QCOMPARE(localDefinitions().count(campo), 1);
        QVERIFY(schemaColumns(QStringLiteral("CUENTAS")).contains(campo + QStringLiteral("=number")));
        QCOMPARE(localColumnType(QStringLiteral("CUENTAS"), campo), QStringLiteral("FLOAT"));
    }

    // A definition the cloud took while its answer and the check of it were lost, its label changed before
    // it is saved again, stays one definition: the change goes on the row the first try wrote.
    void unknownDefinitionChangedAndSavedAgain()
    {
        const QString campo = newFieldName();
        TFormConfiguracion window;
        startDefinition(&window, QStringLiteral("CUENTAS"), campo, QStringLiteral("Número"));
        FaultProxy proxy(LocalCloudStore::settings().tableEndpoint);
        // The POST of the definition reaches the store, but its answer is lost by a reset.
        proxy.failAt("POST /devstoreaccount1/CAMPOS ", 1, FaultProxy::Fault::Reset);
        // The first read looks for other devices' definitions; the second would settle the write.
        proxy.failAt("GET /devstoreaccount1/CAMPOS()", 2, FaultProxy::Fault::Reset);
        module()->AzureConnectionInfo.tableEndpoint = proxy.url();
        postDefinition(&window);
        QCOMPARE(messages().size(), 1);
        QVERIFY2(messages().first().startsWith(QStringLiteral("No se sabe si el campo «%1» se ha añadido").arg(campo)),
                 qPrintable(messages().first()));
        // The cloud already holds the definition, although the window could not find out.
        QCOMPARE(cloudDefinitions().count(campo), 1);

        // The label changes before the second post; that post must update the row the first try
        // wrote rather than add another.
        window.QueryCampos->FieldByName(QStringLiteral("Etiqueta"))->setAsString(QStringLiteral("Otra etiqueta"));
        postDefinition(&window);
        QCOMPARE(window.QueryCampos->State(), TDataSet::dsBrowse);
        QCOMPARE(messages().size(), 1);
        QCOMPARE(cloudDefinitions().count(campo), 1);
        QCOMPARE(localDefinitions().count(campo), 1);
        // The one cloud row for the field carries the new label.
        for (const CloudRow &row : cloudRows(QStringLiteral("CAMPOS"))) {
            if (row.value(QStringLiteral("Campo")) == campo)
                QCOMPARE(row.value(QStringLiteral("Etiqueta")), QStringLiteral("Otra etiqueta"));
        }
        QVERIFY(schemaColumns(QStringLiteral("CUENTAS")).contains(campo + QStringLiteral("=number")));
        QCOMPARE(localColumnType(QStringLiteral("CUENTAS"), campo), QStringLiteral("FLOAT"));
    }

    // A field another device added while this window was open is not added a second time, not even under
    // another case: every device would then make the field twice.
    void fieldAddedOnAnotherDeviceMeanwhile_data()
    {
        QTest::addColumn<bool>("lowerCase");
        QTest::newRow("same name") << false;
        QTest::newRow("name in lower case") << true;
    }
    void fieldAddedOnAnotherDeviceMeanwhile()
    {
        QFETCH(bool, lowerCase);
        const QString campo = newFieldName();
        // Worked example: "Propio7" typed as "propio7" must still be caught as the same field.
        const QString typed = lowerCase ? campo.toLower() : campo;
        // The window is built before the other device writes, so it starts without the new field.
        TFormConfiguracion window;
        TableClient client(LocalCloudStore::settings());
        // The other device's schema column and its definition, under its own RowKey, are written
        // straight to the cloud.
        CloudRow schema = client.readEntity(QStringLiteral("schema"), m_user->user(), QStringLiteral("CUENTAS")).value();
        schema.setColumn(campo, QStringLiteral("number"));
        QVERIFY(client.updateEntity(QStringLiteral("schema"), schema));
        CloudRow other;
        other.setColumn(QStringLiteral("PartitionKey"), m_user->user());
        other.setColumn(QStringLiteral("RowKey"), QStringLiteral("otro") + campo);
        other.setColumn(QStringLiteral("Tabla"), QStringLiteral("CUENTAS"));
        other.setColumn(QStringLiteral("Campo"), campo);
        other.setColumn(QStringLiteral("Tipo"), QStringLiteral("Número"));
        other.setColumn(QStringLiteral("Etiqueta"), QStringLiteral("Del otro"));
        QVERIFY(client.insertEntity(QStringLiteral("CAMPOS"), other));

        const QStringList schemaBefore = schemaColumns(QStringLiteral("CUENTAS"));
        startDefinition(&window, QStringLiteral("CUENTAS"), typed, QStringLiteral("Número"));
        postDefinition(&window);
        QCOMPARE(messages().size(), 1);
        // The message names the field as typed.
        QVERIFY2(messages().first().startsWith(QStringLiteral("La tabla CUENTAS ya tiene un campo llamado «%1»").arg(typed)),
                 qPrintable(messages().first()));
        QCOMPARE(window.QueryCampos->State(), TDataSet::dsInsert);
        // A case-insensitive search finds only the other device's definition, and the schema row
        // is unchanged.
        QCOMPARE(cloudDefinitions().filter(campo, Qt::CaseInsensitive), QStringList{campo});
        QCOMPARE(schemaColumns(QStringLiteral("CUENTAS")), schemaBefore);
        // The refused insert is cancelled, so no pending row is left when the window is destroyed.
        window.QueryCampos->Cancel();
    }

    // A definition another device changed while this window was open is not overwritten unasked: the user
    // is told, and saving again puts this change in place of the other device's.
    void definitionChangedOnAnotherDevice()
    {
        const QString campo = newFieldName();
        TFormConfiguracion window;
        QString rowKey;
        defineThenChangeElsewhere(&window, campo, &rowKey);
        // If setting up failed there is no definition to change, so the slot stops.
        if (QTest::currentTestFailed())
            return;
        TableClient client(LocalCloudStore::settings());

        // SpeedButton7 starts editing the definition just added, which is still the current row.
        window.Helpers->SpeedButton7->click();
        window.QueryCampos->FieldByName(QStringLiteral("Etiqueta"))->setAsString(QStringLiteral("Mía"));
        postDefinition(&window);
        QCOMPARE(messages().size(), 1);
        QVERIFY2(messages().first().startsWith(QStringLiteral("Otro dispositivo ha cambiado la definición del campo «%1»").arg(campo)),
                 qPrintable(messages().first()));
        // After the warning the row stays in edit mode and the cloud still holds the other
        // device's label.
        QCOMPARE(window.QueryCampos->State(), TDataSet::dsEdit);
        QCOMPARE(client.readEntity(QStringLiteral("CAMPOS"), m_user->user(), rowKey)->value(QStringLiteral("Etiqueta")),
                 QStringLiteral("Del otro"));

        // Posting again must overwrite the other device's label in the cloud and in the cache.
        postDefinition(&window);
        QCOMPARE(window.QueryCampos->State(), TDataSet::dsBrowse);
        QCOMPARE(messages().size(), 1);
        QCOMPARE(client.readEntity(QStringLiteral("CAMPOS"), m_user->user(), rowKey)->value(QStringLiteral("Etiqueta")),
                 QStringLiteral("Mía"));
        QCOMPARE(db()->ExecSQLScalar(QStringLiteral("SELECT Etiqueta FROM CAMPOS WHERE RowKey = ?"), {rowKey}).toString(),
                 QStringLiteral("Mía"));
    }

    // A removed definition leaves the cloud schema and the cloud's definitions, but not the local column;
    // a removal the cloud cannot receive changes nothing.
    void removedDefinition_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::newRow("connected") << true;
        QTest::newRow("store unreachable") << false;
    }
    void removedDefinition()
    {
        QFETCH(bool, connected);
        const QString campo = newFieldName();
        TFormConfiguracion window;
        startDefinition(&window, QStringLiteral("CUENTAS"), campo, QStringLiteral("Fecha"));
        postDefinition(&window);
        // The grid is moved to the new definition, so that SpeedButton8 removes that one.
        QVERIFY(window.QueryCampos->Locate(QStringLiteral("Campo"), campo));
        if (!connected)
            module()->AzureConnectionInfo.tableEndpoint = Unreachable;
        window.Helpers->SpeedButton8->click();
        // The endpoint is restored before reading back, so the checks see what the removal left.
        cleanup();
        QCOMPARE(messages().size(), connected ? 0 : 1);
        // Connected, the schema column and both definitions are gone; unreachable, all of them
        // stay and one message is shown. The local column stays as DATETIME in both rows.
        QCOMPARE(schemaColumns(QStringLiteral("CUENTAS")).contains(campo + QStringLiteral("=date")), !connected);
        QCOMPARE(cloudDefinitions().contains(campo), !connected);
        QCOMPARE(localDefinitions().contains(campo), !connected);
        QCOMPARE(localColumnType(QStringLiteral("CUENTAS"), campo), QStringLiteral("DATETIME"));
        if (!connected)
            QVERIFY(messages().first().startsWith(QStringLiteral("No se ha podido eliminar el campo «%1»").arg(campo)));
    }

    // A field that was removed can be added again, of its former type or another; its local column, left
    // behind by the removal, takes the new type.
    void removedFieldAddedAgain_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("localType");
        QTest::newRow("same type") << "Fecha" << "DATETIME";
        QTest::newRow("another type") << "Número" << "FLOAT";
    }
    void removedFieldAddedAgain()
    {
        QFETCH(QString, tipo);
        QFETCH(QString, localType);
        // A separate prefix keeps these names apart from the Propio fields of other slots.
        const QString campo = newFieldName(QStringLiteral("Vuelve"));
        TFormConfiguracion window;
        startDefinition(&window, QStringLiteral("CUENTAS"), campo, QStringLiteral("Fecha"));
        postDefinition(&window);
        QVERIFY(window.QueryCampos->Locate(QStringLiteral("Campo"), campo));
        window.Helpers->SpeedButton8->click();
        QVERIFY(!localDefinitions().contains(campo));
        // The removal deleted the local definition but left the column with its first type.
        QCOMPARE(localColumnType(QStringLiteral("CUENTAS"), campo), QStringLiteral("DATETIME"));

        startDefinition(&window, QStringLiteral("CUENTAS"), campo, tipo);
        postDefinition(&window);
        QCOMPARE(messages(), QStringList());
        QCOMPARE(window.QueryCampos->State(), TDataSet::dsBrowse);
        // wordForFieldType gives the schema word for the type, for example "Número" gives
        // "number", as in addedFieldOfEachType.
        QVERIFY(schemaColumns(QStringLiteral("CUENTAS")).contains(campo + QLatin1Char('=') + SchemaColumnType::wordForFieldType(tipo)));
        QVERIFY(cloudDefinitions().contains(campo));
        QVERIFY(localDefinitions().contains(campo));
        // In the "another type" row, the column left as DATETIME must now be FLOAT.
        QCOMPARE(localColumnType(QStringLiteral("CUENTAS"), campo), localType);
    }

    // Removing a definition another device changed while this window showed it removes nothing unasked: the
    // user is told, the window shows the definition as it is now, and removing it again removes it.
    void removalOfDefinitionChangedOnAnotherDevice()
    {
        const QString campo = newFieldName();
        TFormConfiguracion window;
        QString rowKey;
        defineThenChangeElsewhere(&window, campo, &rowKey);
        if (QTest::currentTestFailed())
            return;

        // The first removal is refused with the warning and removes nothing in the cloud.
        window.Helpers->SpeedButton8->click();
        QCOMPARE(messages().size(), 1);
        QVERIFY2(messages().first().startsWith(QStringLiteral("Otro dispositivo ha cambiado la definición del campo «%1»").arg(campo)),
                 qPrintable(messages().first()));
        QVERIFY(cloudDefinitions().contains(campo));
        QVERIFY(schemaColumns(QStringLiteral("CUENTAS")).contains(campo + QStringLiteral("=string")));
        // The window reloads the same row, now carrying the other device's label.
        QCOMPARE(window.QueryCampos->FieldByName(QStringLiteral("RowKey"))->AsString(), rowKey);
        QCOMPARE(window.QueryCampos->FieldByName(QStringLiteral("Etiqueta"))->AsString(), QStringLiteral("Del otro"));

        // A second removal removes the field everywhere, with no further message.
        window.Helpers->SpeedButton8->click();
        QCOMPARE(messages().size(), 1);
        QVERIFY(!cloudDefinitions().contains(campo));
        QVERIFY(!schemaColumns(QStringLiteral("CUENTAS")).contains(campo + QStringLiteral("=string")));
        QVERIFY(!localDefinitions().contains(campo));
    }

    // The body opens in the mode its text asks for; "Aceptar" keeps the HTML written in the editor, unless
    // the user went back to the text, which drops the HTML edits.
    void bodyEditingMode_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("backToText");
        QTest::newRow("html") << "<p>Hola <b>Ana</b></p>" << false;
        QTest::newRow("html, then text") << "<p>Hola <b>Ana</b></p>" << true;
        QTest::newRow("plain text") << "Hola Ana" << false;
    }
    void bodyEditingMode()
    {
        QFETCH(QString, body);
        QFETCH(bool, backToText);
        TFDTable *settings = module()->Configuracion;
        settings->Edit();
        // The body is set in the dataset before the window is built, so the window opens on it.
        settings->FieldByName(QStringLiteral("EmailCuerpo"))->setAsString(body);
        {
            TFormConfiguracion window;
            window.TabControl->setCurrentIndex(1);
            window.show();
            // A body counts as HTML when it contains "</": "<p>Hola <b>Ana</b></p>" does, "Hola
            // Ana" does not.
            const bool html = body.contains(QLatin1String("</"));
            QCOMPARE(window.cxRadioButtonHTML->isChecked(), html);
            QCOMPARE(window.TagString, QStringLiteral("EmailCuerpo"));
            TFormHTML *editor = window.FormHTMLEditor();
            // The HTML editor exists only in HTML mode.
            QCOMPARE(editor != nullptr, html);
            if (html) {
                QVERIFY(editor->PanelContainer->isVisible());
                // The editor's panel sits inside the settings window, not in a window of its own.
                QCOMPARE(editor->PanelContainer->window(), static_cast<QWidget *>(&window));
                // The editor's mail-only parts are hidden here: the e-mail panel, the attach
                // button and the HTML ribbon tab.
                QVERIFY(editor->PanelEmail->isHidden());
                QVERIFY(editor->SpeedButtonAdjuntar->isHidden());
                QVERIFY(!editor->TabControlRibbon->isTabVisible(
                    editor->TabControlRibbon->indexOf(editor->dxRibbon1TabHTML)));
                QVERIFY(editor->GetHTML().contains(QStringLiteral("<b>Ana</b>")));
                editor->SetHTML(QStringLiteral("<p>Adiós</p>"));
                if (backToText) {
                    // Going back to text with a mouse click hides the editor, and the HTML edits
                    // must then be dropped.
                    QTest::mouseClick(window.cxRadioButtonText, Qt::LeftButton);
                    QVERIFY(editor->PanelContainer->isHidden());
                }
            } else {
                QVERIFY(window.cxDBMemoEstandar->isVisible());
            }
            window.ButtonAceptar->click();
            QCOMPARE(window.result(), int(QDialog::Accepted));
        }
        // The field is read before Cancel, which discards the edit of the settings row.
        const QString stored = settings->FieldByName(QStringLiteral("EmailCuerpo"))->AsString();
        settings->Cancel();
        // Only an HTML body that was not sent back to text keeps the new HTML; every other row
        // keeps the body as it was.
        if (body.contains(QLatin1String("</")) && !backToText)
            QCOMPARE(stored, QStringLiteral("<p>Adiós</p>"));
        else
            QCOMPARE(stored, body);
    }

    // The definitions grid shows every table name whole.
    void tableNamesWhole()
    {
        TFDTable *settings = module()->Configuracion;
        settings->Edit();
        TFormConfiguracion window;
        TwwDataGrid *grid = window.wwDataGridCampos;
        const TwwColumn *tables = grid->ColumnByFieldName(QStringLiteral("Tabla"));
        QVERIFY(tables->PickList().contains(QStringLiteral("DIARIOPROGRAMADO")));
        // For each table name, its text width plus the focus frame margin on both sides must be
        // less than the column width.
        for (const QString &table : tables->PickList())
            QVERIFY2(grid->fontMetrics().horizontalAdvance(table) + 2 * grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin)
                         < grid->columnWidth(grid->ColumnIndex(tables)),
                     qPrintable(table));
        // Cancel drops the edit that was opened for the window.
        settings->Cancel();
    }

    // Enter moves to the next control; a "." in a plain edit stays a ".".
    void enterMovesToTheNextControl()
    {
        TFDTable *settings = module()->Configuracion;
        settings->Edit();
        const QString name = settings->FieldByName(QStringLiteral("Nombre"))->AsString();
        TFormConfiguracion window;
        window.show();
        // Key events must reach the focused edit, so the window has to be active first.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto *edit = control<QLineEdit>(&window, QStringLiteral("DBEditNombre"));
        edit->setFocus();
        // The cursor goes to the end, so the typed text is added after the current name.
        edit->end(false);
        QTest::keyClicks(edit, QStringLiteral("a.b"));
        QTest::keyClick(edit, Qt::Key_Return);
        // Return must not close the window, even though it is a dialog with buttons.
        QVERIFY(window.isVisible());
        QVERIFY(!edit->hasFocus());
        QVERIFY(window.focusWidget());
        // The edit has written to the field: the former name followed by "a.b", with the dot
        // unchanged.
        QCOMPARE(settings->FieldByName(QStringLiteral("Nombre"))->AsString(), name + QStringLiteral("a.b"));
        settings->Cancel();
    }

    // "Borrar datos en caché" with "Aceptar" drops the cache and its cloud copy and asks for a new sign-in,
    // which builds them again; also when the cloud did not take the settings and the window offered again
    // is then cancelled.
    void deleteCacheSignsInAgain_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("settings saved") << false;
        QTest::newRow("settings not saved") << true;
    }
    void deleteCacheSignsInAgain()
    {
        QFETCH(bool, refused);
        // The cache snapshot, which must be gone while the sign-in window is up and present again
        // afterwards.
        const QString snapshot = module()->sPath + QStringLiteral("DB.db");
        QVERIFY(QFileInfo::exists(snapshot));
        const QMap<QString, QString> before = values(settingsRow());
        QList<ModalSteps::Step> steps{[&](QWidget *modal) {
            TFormConfiguracion *window = settingsWindow(modal);
            window->CheckBoxDeleteCache->setChecked(true);
            if (refused) {
                typeInto(control<QWidget>(window, QStringLiteral("DBEditNombre")), QStringLiteral("Sin guardar"));
                // The endpoint is swapped before Aceptar, so the save fails and the window comes
                // back.
                module()->AzureConnectionInfo.tableEndpoint = Unreachable;
            }
            window->ButtonAceptar->click();
        }};
        if (refused) {
            // The window offered again after the failed save is cancelled once the endpoint has
            // been restored; the cache is dropped even so.
            steps << [&](QWidget *modal) {
                QCOMPARE(messages().size(), 1);
                QVERIFY(messages().first().startsWith(QStringLiteral("No se ha podido guardar la configuración")));
                cleanup();
                settingsWindow(modal)->ButtonCancel->click();
            };
        }
        steps << [&](QWidget *modal) {
            // Before anyone signs in again, the snapshot is deleted, the ribbon is disabled and
            // the lastdb blob is gone from the cloud.
            auto *login = qobject_cast<TFormLogin *>(modal);
            QVERIFY(login);
            QVERIFY(!QFileInfo::exists(snapshot));
            QVERIFY(!m_main->TabControlRibbon->isEnabled());
            QByteArray blob;
            QVERIFY(!BlobClient(LocalCloudStore::settings()).getBlob(QStringLiteral("lastdb"), m_user->user(), blob));
            login->EditUser->setText(m_user->user());
            login->EditPass->setText(QStringLiteral("pw"));
            // Signing in again with the same user rebuilds the cache.
            login->ButtonLogon->click();
        };
        runSettings(steps);
        QVERIFY(m_main->TabControlRibbon->isEnabled());
        // Synchronisation has to finish before the snapshot and the cached settings are checked.
        QVERIFY(m_user->module().waitForSynchronisation());
        QVERIFY(QFileInfo::exists(snapshot));
        // The rebuilt cache carries the cloud's name.
        QCOMPARE(db()->ExecSQLScalar(QStringLiteral("SELECT Nombre FROM CONFIGURACION")).toString(),
                 settingsRow().value(QStringLiteral("Nombre")));
        // In the refused row the cloud never took "Sin guardar", so its settings are unchanged.
        if (refused)
            QCOMPARE(values(settingsRow()), before);
        QCOMPARE(messages().size(), refused ? 1 : 0);
    }

    void cleanupTestCase()
    {
        // The main window is destroyed before the signed-in user whose module it works on.
        m_main.reset();
        m_user.reset();
    }
};

int main(int argc, char *argv[])
{
    // The mail editor's browser engine shares its graphics contexts with the application's.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // This attribute is set before the QApplication is constructed, which is why the file has its
    // own main in place of QTEST_MAIN.
    QApplication app(argc, argv);
    TestFormConfiguracion test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_formconfiguracion.moc"

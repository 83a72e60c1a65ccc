/*
 * Tests the HTML mail editor form offscreen, with a real browser engine page and a local SMTP peer
 * process that stores each mail it accepts as numbered files in its folder. initTestCase starts
 * the peer and builds the data module fixture in a temporary directory. It routes every module
 * message into m_messages and answers with m_answer. It also creates the one-row CONFIGURACION
 * table, which setSettings rewrites and which tests restore when they change it. The pure helpers
 * for size rules, recipient queries and merging are checked directly. The other tests show a form,
 * set the caret or a selection through page JavaScript, wait with QTRY until the editor reports
 * it, then trigger actions and compare the resulting HTML or the sent mail's tree as read by
 * MailTreeReader.
 */
#include "DataModuleFixture.h"
#include "DataModuleWidgets.h"
#include "MailError.h"
#include "MailTreeReader.h"
#include "PeerProcess.h"
#include "TFDConnection.h"
#include "TFDQuery.h"
#include "TFDTable.h"
#include "FileDialogAnswer.h"
#include "TAddCharForm.h"
#include "TAddImageForm.h"
#include "TFormRegistry.h"
#include "THtmlEditor.h"
#include "UnitFormHTML.h"
#include "WindowClasses.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineScript>

namespace {
// The login the SMTP peer is started with; setSettings writes it as the user of every
// configuration row.
const QString PeerUser = QStringLiteral("usuario@example.com");
// Given to the peer through the SMTP_PEER_PASSWORD environment variable rather than on its command
// line; setSettings uses it as the accepted password, and refusedLoginKeepsWindowOpen writes
// another one to make the login fail.
const QString PeerPassword = QStringLiteral("clave-de-prueba");
// The peer is started with --reject for this address, so a mail to it fails;
// mailingStopsAtRefusalAndGoesOn puts it in one row to stop a mailing there.
const QString Refused = QStringLiteral("rechazado@example.com");

// Puts the caret into the text node number `node` of the editor's body, once the editor shows its HTML.
void placeCaret(THtmlEditor *editor, int node, int offset)
{
    // HTML() is called before the script is queued and its result is dropped.
    editor->HTML();
    // The tree walker visits only text nodes, so node 0 is the first text, whatever element holds
    // it: in "<p>uno</p><p>dos</p>" node 1 is "dos". runJavaScript returns at once and the range
    // is set later, which is why callers wait with QTRY until the editor reports an element.
    // ApplicationWorld keeps this script apart from any script of the page itself.
    editor->page()->runJavaScript(QStringLiteral(
        "(function () { var w = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);"
        " var n = w.nextNode(); for (var i = 0; i < %1; ++i) n = w.nextNode();"
        " var r = document.createRange(); r.setStart(n, %2); r.collapse(true);"
        " document.getSelection().removeAllRanges(); document.getSelection().addRange(r); })()").arg(node).arg(offset),
        QWebEngineScript::ApplicationWorld);
}

// Returns the file's whole content decoded as UTF-8, or an empty string when the file cannot be
// opened, so a file that was never written compares unequal to any non-empty expectation.
QString readAll(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Selects the characters start to end of the text node number `node` of the editor's body.
void selectText(THtmlEditor *editor, int node, int start, int end)
{
    // Same walk as placeCaret, but the range ends on the same text node at `end`; start equal to
    // end gives a collapsed caret, and {0, 6, 17} on "antes **negrita** después" selects
    // "**negrita**".
    editor->HTML();
    editor->page()->runJavaScript(QStringLiteral(
        "(function () { var w = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);"
        " var n = w.nextNode(); for (var i = 0; i < %1; ++i) n = w.nextNode();"
        " var r = document.createRange(); r.setStart(n, %2); r.setEnd(n, %3);"
        " document.getSelection().removeAllRanges(); document.getSelection().addRange(r); })()").arg(node).arg(start).arg(end),
        QWebEngineScript::ApplicationWorld);
}

// The group of a ribbon page with that caption.
QWidget *ribbonGroup(QWidget *page, const QString &caption)
{
    // Every QLabel below the page is checked, at any depth, and the first whose text equals the
    // caption exactly wins; the label's parent widget is taken as the group.
    for (QLabel *label : page->findChildren<QLabel *>()) {
        if (label->text() == caption)
            return label->parentWidget();
    }
    // No label matched; callers dereference the result without checking it.
    return nullptr;
}

// Flattens a parsed MIME tree depth-first: a part whose "parts" array is missing or empty is a
// leaf itself, otherwise the leaves of its children are gathered in order. For
// mixed(alternative(text/plain, text/html), pdf) the result is [text/plain, text/html, pdf].
QList<QJsonObject> leaves(const QJsonObject &part)
{
    const QJsonArray parts = part.value(QStringLiteral("parts")).toArray();
    if (parts.isEmpty())
        return {part};
    QList<QJsonObject> found;
    for (const QJsonValue &child : parts)
        found += leaves(child.toObject());
    return found;
}

// Searches the leaves under the mail's "tree" and returns the first whose "type" matches exactly;
// with no match the empty object is returned, so lookups on it give empty strings and isEmpty() is
// true.
QJsonObject leafOfType(const QJsonObject &mail, const QString &type)
{
    for (const QJsonObject &leaf : leaves(mail.value(QStringLiteral("tree")).toObject())) {
        if (leaf.value(QStringLiteral("type")).toString() == type)
            return leaf;
    }
    return {};
}
}

// The mail editor, driven offscreen with a real browser engine and a real SMTP peer.
class TestFormHTML : public QObject {
    Q_OBJECT
    QTemporaryDir m_data;
    // Built in initTestCase on the temporary directory and kept for the whole run, so tables
    // created by one test remain for the later ones.
    std::unique_ptr<DataModuleFixture> m_fixture;
    // The external SMTP peer; its folder holds one .json and one .eml file per accepted mail.
    PeerProcess m_smtp;
    // Every text passed to the module's message handler, in order; tests clear it before the step
    // whose messages they check.
    QStringList m_messages;
    // What the message handler returns. In escapeCloses 6 lets the form close after the question
    // and 7 keeps it open; tests that change it put 6 back right after the step.
    int m_answer = 6;

    TDataModuleMain *module() const { return m_fixture->module(); }
    TFDConnection *db() const { return module()->FDConnectionLocal; }
    // Counts the .json files in the peer's folder. Tests compare it before and after sending, and
    // use it as the number of the newest mail, so receivedMail(received()) reads the last one
    // accepted.
    int received() const { return int(m_smtp.folder().entryList({QStringLiteral("*.json")}, QDir::Files).size()); }
    QJsonObject receivedMail(int number) const
    {
        // Reads "<number>.eml" from the peer's folder and returns its parsed tree, or an empty
        // object when that file cannot be opened.
        QFile raw(m_smtp.folder().filePath(QString::number(number) + QStringLiteral(".eml")));
        return raw.open(QIODevice::ReadOnly) ? MailTreeReader::parse(raw.readAll()) : QJsonObject();
    }
    void setSettings(const QString &password, bool receipt, bool priority)
    {
        // All rows are deleted first, so the table always holds exactly one row, keyed '1'.
        db()->ExecSQL(QStringLiteral("DELETE FROM CONFIGURACION"));
        // The bound values fill, in order, the port, user, password, confirmation and
        // high-priority columns; TLS is written as an empty string, and the two flags are stored
        // as 1 or 0.
        db()->ExecSQL(QStringLiteral("INSERT INTO CONFIGURACION VALUES ('1', 'Ana Pérez', 'ana@example.com', '127.0.0.1', ?, '', ?, ?, "
                                     "?, ?, 'copia@example.com', 'oculta@example.com')"),
                      {m_smtp.port(), PeerUser, password, receipt ? 1 : 0, priority ? 1 : 0});
        // Refreshed so the module's open dataset sees the row just written instead of the earlier
        // one.
        module()->Configuracion->Refresh();
    }
    std::unique_ptr<TFormHTML> shownEditor()
    {
        // The caller owns the form, and it is destroyed when the test function returns.
        auto form = std::make_unique<TFormHTML>();
        form->show();
        return form;
    }
    QString writeImage(const QString &name)
    {
        // An 8×8 solid red image; save picks the format from the file name's suffix, so "foto.png"
        // is written as PNG.
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString path = m_data.filePath(name);
        image.save(path);
        return path;
    }

private slots:
    // The order matters: the peer is started before the fixture so its port is known to
    // setSettings, and the message handler is installed before anything can show a message.
    void initTestCase()
    {
        DataModuleWidgets::Register();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("SMTP_PEER_PASSWORD"), PeerPassword);
        // The peer runs in plain mode with the login above, and rejects mail for Refused; a failed
        // start ends the whole test case.
        QVERIFY(m_smtp.start(QStringLiteral("smtp_peer.py"), {QStringLiteral("--mode"), QStringLiteral("plain"),
                                                             QStringLiteral("--user"), PeerUser,
                                                             QStringLiteral("--reject"), Refused}, environment));
        m_fixture = std::make_unique<DataModuleFixture>(m_data.path());
        // Messages are recorded and never shown, so no dialog blocks the offscreen run; the kind
        // of message is ignored.
        module()->setMessageHandler([this](const QString &text, TDataModuleMain::MessageKind) {
            m_messages << text;
            return m_answer;
        });
        // SMTPPuerto is FLOAT and the two flags are BIT, matching the integer values setSettings
        // binds.
        db()->ExecSQL(QStringLiteral(
            "CREATE TABLE CONFIGURACION(RowKey NVARCHAR(255) PRIMARY KEY, SMTPNombre NVARCHAR(255), SMTPEmail NVARCHAR(255), "
            "SMTPServidor NVARCHAR(255), SMTPPuerto FLOAT, SMTPTLS NVARCHAR(255), SMTPUsuario NVARCHAR(255), "
            "SMTPPassword NVARCHAR(255), SMTPConfirmacion BIT, SMTPPrioridadAlta BIT, SMTPEmailCC NVARCHAR(255), "
            "SMTPEmailBCC NVARCHAR(255))"));
        module()->Configuracion->setTableName(QStringLiteral("CONFIGURACION"));
        // The table must be named and opened before setSettings, which calls Refresh on it.
        module()->Configuracion->Open();
        setSettings(PeerPassword, false, false);
        // Registered last, after the module and its settings are ready.
        RegisterWindowClasses();
    }

    // Each listed row is checked both ways; the others only from pixels to points.
    void sizeRule_data()
    {
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<bool>("listed");   // a size of the list: it maps to pixels and back to itself
        // For the listed rows, pixels are points × 4/3 rounded to the nearest, e.g. 11 pt is 14.67
        // px and gives 15.
        const QList<int> points = {7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 22, 24, 26, 28, 32, 36, 42, 48};
        const QList<int> pixels = {9, 11, 12, 13, 15, 16, 17, 19, 20, 21, 23, 24, 25, 27, 29, 32, 35, 37, 43, 48, 56, 64};
        for (int i = 0; i < points.size(); ++i)
            QTest::addRow("%d pt", points.at(i)) << points.at(i) << pixels.at(i) << true;
        // Halves go to the even neighbour.
        QTest::newRow("14 px") << 10 << 14 << false;
        QTest::newRow("18 px") << 14 << 18 << false;
        QTest::newRow("10 px") << 8 << 10 << false;
        // 33 px is 24.75 pt, not a half, so it rounds plainly to 25, a size absent from the list.
        QTest::newRow("33 px") << 25 << 33 << false;
    }
    void sizeRule()
    {
        QFETCH(int, points);
        QFETCH(int, pixels);
        QFETCH(bool, listed);
        // Only the listed sizes are checked in reverse, since e.g. 10 pt gives back 13 px, not the
        // 14 px that produced it.
        QCOMPARE(TFormHTML::PixelsToPoints(pixels), points);
        if (listed)
            QCOMPARE(TFormHTML::PointsToPixels(points), pixels);
    }

    // A bare table name becomes SELECT * FROM it; text starting with SELECT in any case is kept as
    // written; a condition in parentheses after the name is put after " WHERE", which leaves two
    // spaces, and an explicit WHERE is kept.
    void recipientsQuery_data()
    {
        QTest::addColumn<QString>("para");
        QTest::addColumn<QString>("query");
        QTest::newRow("table") << "Remitentes" << "SELECT * FROM Remitentes";
        QTest::newRow("select in any case") << "sElEcT Nombre FROM Remitentes" << "sElEcT Nombre FROM Remitentes";
        QTest::newRow("condition in parentheses") << "Remitentes (Ciudad = 'Lugo')"
                                                  << "SELECT * FROM Remitentes  WHERE (Ciudad = 'Lugo')";
        QTest::newRow("where") << "Remitentes WHERE Ciudad = 'Lugo'" << "SELECT * FROM Remitentes WHERE Ciudad = 'Lugo'";
    }
    void recipientsQuery()
    {
        QFETCH(QString, para);
        QFETCH(QString, query);
        QCOMPARE(TFormHTML::RecipientsQuery(para), query);
    }

    // The row's Nombre holds markup followed by CR LF and "fin", and its Email holds the text
    // "[Ciudad]".
    void merge_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("merged");
        // For HTML the value's <, > and " are escaped, while the CR LF is kept.
        QTest::newRow("html value escaped") << int(TFormHTML::mtHtml) << "<p>Hola [Nombre]</p>"
                                            << "<p>Hola &lt;/p&gt;&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;\r\nfin</p>";
        // For the subject, the CR and the LF each become a space, so two spaces separate the
        // markup and "fin".
        QTest::newRow("subject line breaks") << int(TFormHTML::mtSubject) << "Para [Nombre]"
                                             << "Para </p><script>alert(\"x\")</script>  fin";
        QTest::newRow("plain text as it is") << int(TFormHTML::mtText) << "[Nombre]" << "</p><script>alert(\"x\")</script>\r\nfin";
        // Field names match case-sensitively, so [nombre] stays; [Ciudad] is no column and stays
        // too.
        QTest::newRow("unknown and other case stay") << int(TFormHTML::mtHtml) << "[nombre] [Ciudad] [Email]"
                                                     << "[nombre] [Ciudad] [Ciudad]";
        // [Email] gives "[Ciudad]", which is left as it is, so substitution is a single pass over
        // the template.
        QTest::newRow("a value is not merged again") << int(TFormHTML::mtText) << "[Email]-[Nombre]"
                                                     << "[Ciudad]-</p><script>alert(\"x\")</script>\r\nfin";
    }
    void merge()
    {
        QFETCH(int, target);
        QFETCH(QString, text);
        QFETCH(QString, merged);
        TFDQuery row;
        row.setConnection(db());
        // char(13, 10) yields CR LF, so Nombre spans two lines.
        row.Open(QStringLiteral("SELECT '</p><script>alert(\"x\")</script>' || char(13, 10) || 'fin' AS Nombre, '[Ciudad]' AS Email"));
        QCOMPARE(TFormHTML::Merge(&row, text, TFormHTML::MergeTarget(target)), merged);
    }

    void htmlRoundTripInHost_data()
    {
        QTest::addColumn<QString>("html");
        QTest::newRow("formatted") << "<p>Hola <b>mundo</b> <span style=\"color: rgb(255, 0, 0);\">rojo</span></p>";
        QTest::newRow("signature table") << "<table><tbody><tr><td>Ana Pérez</td><td><a href=\"https://example.com/\">web</a></td></tr></tbody></table>";
        QTest::newRow("image") << "<p><img src=\"file:///tmp/logo.png\" width=\"40\"></p>";
        QTest::newRow("event attribute never runs") << "<p><img src=\"nada.png\" onerror=\"this.setAttribute('data-ran', '1')\"></p>";
    }
    // Each row must come back from the editor unchanged, both at once and after a wait.
    void htmlRoundTripInHost()
    {
        QFETCH(QString, html);
        // The way the settings window hosts the editor: its panel moved into a page, the mail fields hidden.
        QWidget host;
        auto *form = new TFormHTML(&host);
        form->PanelContainer->setParent(&host);
        form->PanelEmail->hide();
        host.resize(600, 400);
        host.show();
        form->SetHTML(html);
        // The first read is taken right after SetHTML, before any image load could have failed.
        QCOMPARE(form->GetHTML(), html);
        // Time for a failed image load to reach an event attribute, were it allowed to run.
        QTest::qWait(300);
        // An onerror handler that ran would have added data-ran to the image and changed this
        // HTML.
        QCOMPARE(form->GetHTML(), html);
    }

    // listSize is the number of entries in the size combo: 22 for the listed sizes, and 23 when 33
    // px shows as 25 pt and that size is added.
    void caretShowsPointSize_data()
    {
        QTest::addColumn<int>("pixels");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("listSize");
        QTest::newRow("14 px") << 14 << "10" << 22;
        QTest::newRow("16 px") << 16 << "12" << 22;
        QTest::newRow("33 px is added") << 33 << "25" << 23;
    }
    void caretShowsPointSize()
    {
        QFETCH(int, pixels);
        QFETCH(QString, shown);
        QFETCH(int, listSize);
        auto form = shownEditor();
        // The family is also checked on the font combo below, once the caret is in this paragraph.
        form->SetHTML(QStringLiteral("<p style=\"font-size: %1px; font-family: DejaVu Sans\">texto</p>").arg(pixels));
        placeCaret(form->HtmlEditor, 0, 2);
        // The combo changes only after the page has set the caret and reported it, hence the long
        // timeout.
        QTRY_COMPARE_WITH_TIMEOUT(form->FontSizeCombo->currentText(), shown, 20000);
        QCOMPARE(form->FontSizeCombo->count(), listSize);
        QCOMPARE(form->FontCombo->currentText(), QStringLiteral("DejaVu Sans"));
    }

    // The caret goes into the second paragraph, so only that paragraph gets the size; 11 pt is 15
    // px in the size table.
    void chosenSizeAppliesInPixels()
    {
        auto form = shownEditor();
        form->SetHTML(QStringLiteral("<p>uno</p><p>dos</p>"));
        placeCaret(form->HtmlEditor, 1, 1);
        // Waiting until the caret is reported inside a p, so the size change has a block to apply
        // to.
        QTRY_COMPARE_WITH_TIMEOUT(form->HtmlEditor->enclosingElements(), QStringList{QStringLiteral("p")}, 20000);
        form->FontSizeCombo->setCurrentText(QStringLiteral("11"));
        // The change handler is called directly after the text is set.
        form->FontSizeComboChange();
        QCOMPARE(form->GetHTML(), QStringLiteral("<p>uno</p><p style=\"font-size: 15px;\">dos</p>"));
    }

    // The HTML ribbon tab swaps the editor for a source memo holding the same HTML; edits made
    // there must reach the editor when the editor tab comes back.
    void sourceViewKeepsEdits()
    {
        auto form = shownEditor();
        form->SetHTML(QStringLiteral("<p>antes</p>"));
        form->TabControlRibbon->setCurrentWidget(form->dxRibbon1TabHTML);
        QVERIFY(form->HtmlEditor->isHidden());
        QCOMPARE(form->MemoHTML->toPlainText(), QStringLiteral("<p>antes</p>"));
        form->MemoHTML->setPlainText(QStringLiteral("<p>después</p>"));
        form->TabControlRibbon->setCurrentWidget(form->dxRibbonEditor);
        QVERIFY(form->MemoHTML->isHidden());
        QCOMPARE(form->GetHTML(), QStringLiteral("<p>después</p>"));
    }

    // The expected text is a prefix of the document, and %1 is filled with the image's path; the
    // embedded row checks only up to where the base64 data begins.
    void insertImage_data()
    {
        QTest::addColumn<QString>("align");
        QTest::addColumn<bool>("embed");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("expected");   // %1: the file's path
        // At the caret, offset 2 puts the image between "ab" and "cd".
        QTest::newRow("at the caret, as a file reference") << "cursor" << false << 0 << "<p>ab<img src=\"file://%1\">cd</p>";
        QTest::newRow("left, with a width") << "left" << false << 40 << "<p>ab<img src=\"file://%1\" align=\"left\" width=\"40\">cd</p>";
        QTest::newRow("embedded") << "cursor" << true << 0 << "<p>ab<img src=\"data:image/png;base64,";
        // With the background choice no image element is inserted; the enclosing p gets a
        // background-image style instead.
        QTest::newRow("background of the block") << "background" << false << 0
                                                  << "<p style=\"background-image: url(&quot;file://%1&quot;);\">abcd</p>";
    }
    // One dialog round per row: set the caret, open the dialog, fill it in, confirm, then compare
    // the start of the document.
    void insertImage()
    {
        QFETCH(QString, align);
        QFETCH(bool, embed);
        QFETCH(int, width);
        QFETCH(QString, expected);
        const QString image = writeImage(QStringLiteral("foto.png"));
        auto form = shownEditor();
        form->SetHTML(QStringLiteral("<p>abcd</p>"));
        form->ActionImagenExecute();   // no caret in the document yet: nothing happens
        QVERIFY(!form->findChild<TAddImageForm *>());
        placeCaret(form->HtmlEditor, 0, 2);
        // The action opens its dialog only once the editor reports a current element.
        QTRY_VERIFY_WITH_TIMEOUT(form->HtmlEditor->hasCurrentElement(), 20000);
        form->ActionImagenExecute();
        QPointer<TAddImageForm> dialog = form->findChild<TAddImageForm *>();
        QVERIFY(dialog);
        // The first entry of the element list is the element holding the caret.
        QCOMPARE(dialog->ElementCombo->itemText(0), QStringLiteral("p"));
        dialog->EditFile->setText(image);
        dialog->CheckBoxEmbed->setChecked(embed);
        dialog->SpinWidth->setValue(width);
        (align == QLatin1String("left") ? dialog->RadioLeft : align == QLatin1String("background") ? dialog->RadioBackground
                                                                                                 : dialog->RadioCursor)
            ->setChecked(true);
        dialog->ButtonOK->click();
        // Confirming closes the dialog and deletes it, which the QPointer sees as null.
        QTRY_VERIFY(dialog.isNull());
        const QString html = form->GetHTML();
        // startsWith is used, so the embedded row passes whatever base64 data follows.
        QVERIFY2(html.startsWith(expected.arg(image)), qPrintable(html));
    }

    // The actions that change the text at the caret or the selection, each on a small document.
    void editingActionsChangeTheDocument_data()
    {
        // Each row sets a selection, triggers the named action and matches the whole resulting
        // document.
        QTest::addColumn<QString>("html");
        QTest::addColumn<QList<int>>("selection");   // text node, start, end (a caret when start == end)
        QTest::addColumn<QString>("action");
        // The test anchors it with ^ and $, so literal braces and asterisks are escaped in the
        // rows.
        QTest::addColumn<QString>("expected");       // a regular expression for the whole document
        const QString table = QStringLiteral("<table><tbody><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></tbody></table>");
        QTest::newRow("subscript") << "<p>H2O</p>" << QList<int>{0, 1, 2} << "HtmlEditHtActionSubscript1"
                                   << "<p>H<sub>2</sub>O</p>";
        QTest::newRow("superscript") << "<p>m2</p>" << QList<int>{0, 1, 2} << "HtmlEditHtActionSuperscript1"
                                     << "<p>m<sup>2</sup></p>";
        // " ?" lets the style end with or without a trailing space.
        QTest::newRow("justify") << "<p>texto</p>" << QList<int>{0, 2, 2} << "HtActionAlignFull1"
                                 << "<p style=\"text-align: justify; ?\">texto</p>";
        QTest::newRow("header") << "<p>Título</p><p>texto</p>" << QList<int>{0, 2, 2} << "HtmlEditHtActionSetHeader1"
                                << "<h1>Título</h1><p>texto</p>";
        // The caret in "a" adds an empty row right after the first row.
        QTest::newRow("insert row") << table << QList<int>{0, 0, 0} << "HtTableAddRow1"
                                    << "<table><tbody><tr><td>a</td><td>b</td></tr><tr><td><br></td><td><br></td></tr>"
                                       "<tr><td>c</td><td>d</td></tr></tbody></table>";
        QTest::newRow("delete row") << table << QList<int>{0, 0, 0} << "HtTableDeleteRow1"
                                    << "<table><tbody><tr><td>c</td><td>d</td></tr></tbody></table>";
        // The new column comes right after the caret's column, with an empty cell in each row.
        QTest::newRow("insert column") << table << QList<int>{0, 0, 0} << "HtTableInsertCol1"
                                       << "<table><tbody><tr><td>a</td><td><br></td><td>b</td></tr>"
                                          "<tr><td>c</td><td><br></td><td>d</td></tr></tbody></table>";
        // Text node 1 is "b", so the second column is removed from both rows.
        QTest::newRow("delete column") << table << QList<int>{1, 0, 0} << "HtTableDeleteCol1"
                                       << "<table><tbody><tr><td>a</td></tr><tr><td>c</td></tr></tbody></table>";
        // The cell to the right is merged into the caret's cell, and its text joins: "ab".
        QTest::newRow("span one more column") << table << QList<int>{0, 0, 0} << "HtTableIncColspan1"
                                              << "<table><tbody><tr><td colspan=\"2\">ab</td></tr><tr><td>c</td><td>d</td></tr></tbody></table>";
        // Reducing the span back to 1 adds an empty cell to keep the row's width.
        QTest::newRow("span one column less") << "<table><tbody><tr><td colspan=\"2\">a</td></tr></tbody></table>"
                                              << QList<int>{0, 0, 0} << "HtTableDecColspan1"
                                              << "<table><tbody><tr><td colspan=\"1\">a</td><td><br></td></tr></tbody></table>";
        // A table action with the caret in a paragraph leaves the document unchanged.
        QTest::newRow("table change outside a table") << "<p>texto</p>" << QList<int>{0, 1, 1} << "HtTableDeleteRow1"
                                                      << "<p>texto</p>";
        // The paragraph becomes a pre marked pascal, with strings, comments and keywords in their
        // own spans; other pre attributes are allowed by [^>]*.
        QTest::newRow("Pascal") << "<p>x := 'a'; { nota } begin</p>" << QList<int>{0, 1, 1} << "HtmlEditHtActionPascalHighlight1"
                                << "<pre data-syntax=\"pascal\"[^>]*>x := <span style=\"color: #0000c0\">'a'</span>; "
                                   "<span style=\"[^\"]*italic\">\\{ nota \\}</span> <span style=\"[^\"]*bold\">begin</span></pre>";
        QTest::newRow("HTML") << "<p>&lt;b class=\"x\"&gt;hola&lt;/b&gt;</p>" << QList<int>{0, 1, 1} << "HtmlEditHtActionHTMLHighlight1"
                              << "<pre data-syntax=\"html\"[^>]*><span style=\"color: #800000\">&lt;b</span> "
                                 "<span style=\"color: #c00000\">class</span>=<span style=\"color: #0000c0\">\"x\"</span>"
                                 "<span style=\"color: #800000\">&gt;</span>hola<span style=\"color: #800000\">&lt;/b</span>"
                                 "<span style=\"color: #800000\">&gt;</span></pre>";
        // Only the selected text becomes code: the paragraph is split around it into a paragraph
        // before, the pre, and a paragraph after.
        QTest::newRow("Markdown selection") << "<p>antes **negrita** después</p>" << QList<int>{0, 6, 17}
                                            << "HtmlEditHtActionMarkdownHighlight1"
                                            << "<p>antes </p><pre data-syntax=\"markdown\"[^>]*><span style=\"font-weight: bold\">"
                                               "\\*\\*negrita\\*\\*</span></pre><p> después</p>";
        // A <br> inside the paragraph becomes a newline in the pre.
        QTest::newRow("code of lines") << "<p>uno<br>dos</p>" << QList<int>{0, 1, 1} << "HtmlEditHtActionPascalHighlight1"
                                       << "<pre data-syntax=\"pascal\"[^>]*>uno\ndos</pre>";
    }
    void editingActionsChangeTheDocument()
    {
        QFETCH(QString, html);
        QFETCH(QList<int>, selection);
        QFETCH(QString, action);
        QFETCH(QString, expected);
        auto form = shownEditor();
        form->SetHTML(html);
        selectText(form->HtmlEditor, selection.at(0), selection.at(1), selection.at(2));
        QTRY_VERIFY_WITH_TIMEOUT(form->HtmlEditor->hasCurrentElement(), 20000);
        // Actions are looked up by object name and must also belong to ActionList1.
        QAction *editing = form->findChild<QAction *>(action);
        QVERIFY(editing && form->ActionList1.contains(editing));
        editing->trigger();
        const QString result = form->GetHTML();
        // On failure the real document is printed.
        QVERIFY2(QRegularExpression(QLatin1Char('^') + expected + QLatin1Char('$')).match(result).hasMatch(), qPrintable(result));
    }

    // "Insertar carácter" puts the chosen character at the caret.
    void insertCharacter()
    {
        auto form = shownEditor();
        form->SetHTML(QStringLiteral("<p>12</p>"));
        placeCaret(form->HtmlEditor, 0, 2);
        QTRY_VERIFY_WITH_TIMEOUT(form->HtmlEditor->hasCurrentElement(), 20000);
        form->HtmlEditHtActionAddChar1->trigger();
        QPointer<TAddCharForm> dialog = form->findChild<TAddCharForm *>();
        QVERIFY(dialog);
        // Exactly one entry shows the euro sign, and its tooltip gives its code point.
        const QList<QListWidgetItem *> euro = dialog->ListCharacters->findItems(QStringLiteral("€"), Qt::MatchExactly);
        QCOMPARE(euro.size(), 1);
        QCOMPARE(euro.first()->toolTip(), QStringLiteral("U+20AC"));
        dialog->ListCharacters->setCurrentItem(euro.first());
        dialog->ButtonOK->click();
        QTRY_VERIFY(dialog.isNull());
        // The caret was at offset 2, the end of "12", so the character follows it.
        QCOMPARE(form->GetHTML(), QStringLiteral("<p>12€</p>"));
    }

    // "Paste Image" puts the clipboard's picture into the document as its bytes.
    void pasteImage()
    {
        auto form = shownEditor();
        form->SetHTML(QStringLiteral("<p>ab</p>"));
        // The caret sits between "a" and "b", where the image must land.
        placeCaret(form->HtmlEditor, 0, 1);
        QTRY_VERIFY_WITH_TIMEOUT(form->HtmlEditor->hasCurrentElement(), 20000);
        QImage picture(6, 4, QImage::Format_ARGB32);
        picture.fill(Qt::green);
        // The image is put on the system clipboard, which the paste action reads.
        QGuiApplication::clipboard()->setImage(picture);
        form->HtmlEditHtActionPasteImage1->trigger();
        const QString html = form->GetHTML();
        const QRegularExpressionMatch source
            = QRegularExpression(QStringLiteral("^<p>a<img src=\"data:image/png;base64,([^\"]+)\">b</p>$")).match(html);
        QVERIFY2(source.hasMatch(), qPrintable(html));
        // Decoding the data and comparing its size and a pixel shows it is the clipboard's 6×4
        // green picture.
        const QImage pasted = QImage::fromData(QByteArray::fromBase64(source.captured(1).toLatin1()), "PNG");
        QCOMPARE(pasted.size(), picture.size());
        QCOMPARE(pasted.pixelColor(0, 0), QColor(Qt::green));
    }

    // Ctrl+S saves the document: the first time under a name the user gives, then to the same file.
    void ctrlSSavesTheDocument()
    {
        auto form = shownEditor();
        // The window must be active for the keystroke to reach the editor.
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        form->SetHTML(QStringLiteral("<p>primera</p>"));
        placeCaret(form->HtmlEditor, 0, 1);
        QTRY_VERIFY_WITH_TIMEOUT(form->HtmlEditor->hasCurrentElement(), 20000);
        const QString file = m_data.filePath(QStringLiteral("firma.html"));
        // Each press activates the window again, focuses the editor and sends Ctrl+S to its focus
        // proxy, the widget that receives the view's keys.
        const auto pressCtrlS = [&form] {
            form->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(form.get()));
            form->HtmlEditor->setFocus();
            QTest::keyClick(form->HtmlEditor->focusProxy(), Qt::Key_S, Qt::ControlModifier);
        };
        // Sets the file name the first save uses; the second press gets no answer set and still
        // writes to the same file.
        FileDialogAnswer::next(file);
        pressCtrlS();
        QCOMPARE(readAll(file), QStringLiteral("<p>primera</p>"));
        form->SetHTML(QStringLiteral("<p>segunda</p>"));
        pressCtrlS();
        QCOMPARE(readAll(file), QStringLiteral("<p>segunda</p>"));
        // The keystroke must not leave a <strike> element in the body.
        QVERIFY(!form->GetHTML().contains(QLatin1String("<strike>")));
    }

    // An empty body opens in plain text; a body with a < that is no HTML stays plain; only real
    // HTML opens the editor tab. flags sets the receipt and priority settings.
    void sendEmailOpensEditor_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("plain");
        QTest::addColumn<bool>("flags");
        QTest::newRow("empty body opens plain text") << "" << true << false;
        QTest::newRow("plain body") << "Hola <Ana>" << true << true;
        QTest::newRow("html body") << "<p>Hola <b>Ana</b></p>" << false << true;
    }
    void sendEmailOpensEditor()
    {
        QFETCH(QString, body);
        QFETCH(bool, plain);
        QFETCH(bool, flags);
        // The receipt and high-priority settings are set from the row, so the two toolbar buttons
        // must follow them.
        setSettings(PeerPassword, flags, flags);
        // An empty string means the editor was opened; it is left in the global FormHTML.
        QCOMPARE(module()->SendEmail(QStringLiteral("ana@example.com"), QStringLiteral("Informe"), body,
                                     QStringLiteral("/tmp/a.pdf;/tmp/b.pdf")),
                 QString());
        // The test takes ownership of the form, so it is destroyed at the end of this function.
        std::unique_ptr<TFormHTML> form(qobject_cast<TFormHTML *>(FormHTML.data()));
        QVERIFY(form);
        QVERIFY(form->isVisible());
        QCOMPARE(form->windowTitle(), QStringLiteral("Enviar"));
        QCOMPARE(form->EditPara->text(), QStringLiteral("ana@example.com"));
        QCOMPARE(form->EditCC->text(), QStringLiteral("copia@example.com"));
        QCOMPARE(form->EditBCC->text(), QStringLiteral("oculta@example.com"));
        QCOMPARE(form->EditAsunto->text(), QStringLiteral("Informe"));
        // The attachment string is one entry, kept whole with its semicolons in the item's
        // UserRole data.
        QCOMPARE(form->EditAdjunto->count(), 1);
        QCOMPARE(form->EditAdjunto->item(0)->data(Qt::UserRole).toString(), QStringLiteral("/tmp/a.pdf;/tmp/b.pdf"));
        QCOMPARE(form->dxBarButtonImportanciaAlta->isChecked(), flags);
        QCOMPARE(form->dxBarButtonConfirmar->isChecked(), flags);
        QCOMPARE(form->bPlainText, plain);
        QTabWidget *tabs = form->TabControlRibbon;
        // The editor tab is shown only for HTML bodies.
        QCOMPARE(tabs->isTabVisible(tabs->indexOf(form->dxRibbonEditor)), !plain);
        // The plain-text page's "Opciones" holds only the hidden attachment button: it is not shown empty.
        QVERIFY(!ribbonGroup(form->dxRibbon1TabHTML, QStringLiteral("Opciones"))->isVisibleTo(form->dxRibbon1TabHTML));
        QVERIFY(ribbonGroup(form->dxRibbon1TabHTML, QStringLiteral("Edición"))->isVisibleTo(form->dxRibbon1TabHTML));
        QVERIFY(ribbonGroup(form->dxRibbonEditor, QStringLiteral("Opciones"))->isVisibleTo(form->dxRibbonEditor));
        if (plain) {
            QCOMPARE(tabs->currentWidget(), form->dxRibbon1TabHTML);
            QCOMPARE(tabs->tabText(tabs->indexOf(form->dxRibbon1TabHTML)), QStringLiteral("Inicio"));
            // The plain body is shown exactly as given, with "<Ana>" kept as text.
            QCOMPARE(form->MemoHTML->toPlainText(), body);
            QVERIFY(form->HtmlEditor->isHidden());
        } else {
            QCOMPARE(form->GetHTML(), body);
            QVERIFY(form->MemoHTML->isHidden());
        }
        // Restores the defaults that later tests rely on.
        setSettings(PeerPassword, false, false);
    }

    // Sends one HTML mail with a local image and two files, then checks the MIME tree the peer
    // received.
    void sendsInlineImageAndAttachments()
    {
        const QString image = writeImage(QStringLiteral("logo.png"));
        QFile pdf(m_data.filePath(QStringLiteral("factura.pdf"))), sheet(m_data.filePath(QStringLiteral("cuentas.csv")));
        QVERIFY(pdf.open(QIODevice::WriteOnly) && pdf.write("%PDF-1.4 factura") > 0);
        QVERIFY(sheet.open(QIODevice::WriteOnly) && sheet.write("uno;dos\n") > 0);
        pdf.close();
        sheet.close();
        const int before = received();
        // A QPointer, because the form deletes itself once the mail is sent.
        QPointer<TFormHTML> form = new TFormHTML;
        form->show();
        form->EditPara->setText(QStringLiteral("destino@example.com"));
        form->EditAsunto->setText(QStringLiteral("Factura de marzo"));
        form->SetHTML(QStringLiteral("<p>Hola <b>Ana</b></p><p><img src=\"file://%1\"></p>").arg(image));
        form->AddAttachment(pdf.fileName(), false);
        form->AddAttachment(sheet.fileName(), false);
        form->ButtonEnviarClick();
        // Read right after sending: the label holds the attachment paths joined by ';' in the
        // order they were added.
        QCOMPARE(form->LabelAdjuntos->text(), pdf.fileName() + QLatin1Char(';') + sheet.fileName());
        // The form closes and is deleted after a successful send.
        QTRY_VERIFY(form.isNull());

        QCOMPARE(received(), before + 1);
        const QJsonObject mail = receivedMail(received());
        QCOMPARE(mail[QStringLiteral("subject")].toString(), QStringLiteral("Factura de marzo"));
        // The HTML part keeps the formatting.
        const QString html = leafOfType(mail, QStringLiteral("text/html"))[QStringLiteral("text")].toString();
        QVERIFY2(html.contains(QLatin1String("<b>Ana</b>")), qPrintable(html));
        // The text part reads as text.
        QCOMPARE(leafOfType(mail, QStringLiteral("text/plain"))[QStringLiteral("text")].toString().trimmed(),
                 QStringLiteral("Hola Ana"));
        // The local image goes as an inline part; its Content-ID, stripped of its angle brackets,
        // must be what the HTML's cid: reference names.
        const QJsonObject picture = leafOfType(mail, QStringLiteral("image/png"));
        const QString contentId = picture[QStringLiteral("content_id")].toString().remove(QLatin1Char('<')).remove(QLatin1Char('>'));
        QVERIFY(!contentId.isEmpty());
        QVERIFY2(html.contains(QStringLiteral("src=\"cid:") + contentId + QLatin1Char('"')), qPrintable(html));
        QCOMPARE(picture[QStringLiteral("disposition")].toString(), QStringLiteral("inline"));
        QStringList attached;
        // Every attachment leaf is collected in tree order, by its file name without the path.
        for (const QJsonObject &leaf : leaves(mail[QStringLiteral("tree")].toObject())) {
            if (leaf[QStringLiteral("disposition")].toString() == QLatin1String("attachment"))
                attached << leaf[QStringLiteral("filename")].toString();
        }
        QCOMPARE(attached, (QStringList{QStringLiteral("factura.pdf"), QStringLiteral("cuentas.csv")}));
    }

    // Esc closes the mail editor, from its boxes and from the body; with anything written since it showed
    // it asks first, and "No" keeps the mail open as it was.
    void escapeCloses_data()
    {
        QTest::addColumn<bool>("inBody");
        // "" checks that Esc closes with no question; answer 6 discards, 7 keeps.
        QTest::addColumn<QString>("written");   // what is written before Esc: nothing, "subject", "body", "attachment"
        QTest::addColumn<int>("answer");
        QTest::newRow("nothing written, from the subject box") << false << "" << 7;
        QTest::newRow("nothing written, from the body") << true << "" << 7;
        QTest::newRow("subject written, discarded") << false << "subject" << 6;
        QTest::newRow("subject written, kept") << false << "subject" << 7;
        QTest::newRow("body written, kept") << true << "body" << 7;
        QTest::newRow("attachment added, kept") << false << "attachment" << 7;
    }
    void escapeCloses()
    {
        QFETCH(bool, inBody);
        QFETCH(QString, written);
        QFETCH(int, answer);
        // The form deletes itself when Esc closes it, so a QPointer tells whether it is gone.
        QPointer<TFormHTML> form = new TFormHTML;
        form->EditAsunto->setText(QStringLiteral("Informe"));
        form->SetHTML(QStringLiteral("<p>Hola</p>"));
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
        // Keys for the body go to the web view's focus proxy.
        QWidget *focused = inBody ? form->HtmlEditor->focusProxy() : form->EditAsunto;
        QVERIFY(focused);
        focused->setFocus();
        // Waits until focus has really moved before any keys are typed.
        QTRY_COMPARE(QApplication::focusWidget(), focused);
        if (written == QLatin1String("subject")) {
            QTest::keyClicks(form->EditAsunto, QStringLiteral(" de marzo"));
        } else if (written == QLatin1String("body")) {
            placeCaret(form->HtmlEditor, 0, 4);
            // The caret is placed by the page, in its own time.
            QTRY_COMPARE_WITH_TIMEOUT(form->HtmlEditor->enclosingElements(), QStringList{QStringLiteral("p")}, 20000);
            // Typed into the focused body, after " Hola" at offset 4.
            QTest::keyClicks(focused, QStringLiteral(" Ana"));
            QTRY_COMPARE_WITH_TIMEOUT(form->GetHTML(), QStringLiteral("<p>Hola Ana</p>"), 20000);
        } else if (written == QLatin1String("attachment")) {
            form->AddAttachment(writeImage(QStringLiteral("adjunto.png")), false);
        }
        // Taken before Esc, to check that "No" leaves them as they were.
        const QString subject = form->EditAsunto->text();
        const QString body = form->GetHTML();
        m_messages.clear();
        // The answer applies only to this Esc press; 6 is put back right after it.
        m_answer = answer;
        // Sent to the window, so the form handles Esc wherever focus is.
        QTest::keyClick(form->windowHandle(), Qt::Key_Escape);
        m_answer = 6;
        const QString question = QStringLiteral("¿Descartar el correo? Se perderá lo que ha escrito en él.");
        // The question is asked only when something was written.
        QCOMPARE(m_messages, written.isEmpty() ? QStringList() : QStringList{question});
        if (written.isEmpty() || answer == 6) {
            QTRY_VERIFY(form.isNull());
            return;
        }
        QVERIFY(form->isVisible());
        QCOMPARE(form->EditAsunto->text(), subject);
        QCOMPARE(form->GetHTML(), body);
        QCOMPARE(form->EditAdjunto->count(), written == QLatin1String("attachment") ? 1 : 0);
        // Kept open by the test, so it is deleted here.
        delete form;
    }

    // Without a sender address in the settings the mail is not sent: the message says where to set it,
    // and the mail, still open, goes once it is set.
    void sendsOnceTheSenderIsSet()
    {
        // An empty sender address, to make sending fail before any connection is made.
        db()->ExecSQL(QStringLiteral("UPDATE CONFIGURACION SET SMTPEmail = ''"));
        module()->Configuracion->Refresh();
        const int before = received();
        QPointer<TFormHTML> form = new TFormHTML;
        form->show();
        form->EditPara->setText(QStringLiteral("destino@example.com"));
        form->EditAsunto->setText(QStringLiteral("Primer correo"));
        form->SetHTML(QStringLiteral("<p>Texto escrito</p>"));
        // ButtonEnviarClick throws MailError straight out to the caller; reaching QFAIL means the
        // mail was accepted.
        try {
            form->ButtonEnviarClick();
            QFAIL("sent without a sender");
        } catch (const MailError &error) {
            QVERIFY2(error.message().startsWith(QStringLiteral("No hay ninguna dirección de remitente configurada")),
                     qPrintable(error.message()));
            QVERIFY2(error.message().contains(QStringLiteral("«Configuración email» de «Configuración general»")),
                     qPrintable(error.message()));
        }
        // The failed send keeps the form and its text.
        QVERIFY(form->isVisible());
        QCOMPARE(form->EditAsunto->text(), QStringLiteral("Primer correo"));
        QCOMPARE(form->GetHTML(), QStringLiteral("<p>Texto escrito</p>"));
        QCOMPARE(received(), before);

        // With the sender restored, the same open form sends, shows no message and closes itself.
        setSettings(PeerPassword, false, false);
        m_messages.clear();
        form->ButtonEnviarClick();
        QTRY_VERIFY(form.isNull());
        QCOMPARE(m_messages, QStringList());
        QCOMPARE(received(), before + 1);
        QCOMPARE(receivedMail(received())[QStringLiteral("subject")].toString(), QStringLiteral("Primer correo"));
    }

    void refusedLoginKeepsWindowOpen()
    {
        // The peer refuses this password, so the login fails.
        setSettings(QStringLiteral("clave-equivocada"), false, false);
        const int before = received();
        auto form = shownEditor();
        form->EditPara->setText(QStringLiteral("destino@example.com"));
        form->EditAsunto->setText(QStringLiteral("Sin enviar"));
        form->SetHTML(QStringLiteral("<p>Texto escrito</p>"));
        // A refused login throws, no mail arrives, and every field keeps its value.
        QVERIFY_THROWS_EXCEPTION(MailError, form->ButtonEnviarClick());
        QVERIFY(form->isVisible());
        QCOMPARE(form->EditPara->text(), QStringLiteral("destino@example.com"));
        QCOMPARE(form->EditAsunto->text(), QStringLiteral("Sin enviar"));
        QCOMPARE(form->GetHTML(), QStringLiteral("<p>Texto escrito</p>"));
        QCOMPARE(received(), before);
        setSettings(PeerPassword, false, false);
    }

    // In massive mode the field menu lists the columns of the recipients query, and inserts the
    // chosen field into the box that has focus.
    void mergeFieldMenu()
    {
        auto form = shownEditor();
        form->SetMassiveMode();
        const auto itemTexts = [&form] {
            QStringList texts;
            for (const QAction *item : form->PopupMenuField->actions())
                texts << item->text();
            return texts;
        };
        // Until "Insertar campo" is first used the menu holds its design items.
        const QStringList design{QStringLiteral("HTML"), QStringLiteral("Excel"), QStringLiteral("Texto"), QStringLiteral("XML")};
        QCOMPARE(itemTexts(), design);
        // With EditPara empty the submenu is disabled, and mouse-up leaves the design items in
        // place.
        form->dxBarSubItemFieldsMouseUp();
        QCOMPARE(itemTexts(), design);
        QVERIFY(!form->dxBarSubItemFields->isEnabled());
        form->EditPara->setText(QStringLiteral("SELECT 'Ana' AS Nombre, 'ana@example.com' AS Email"));
        // Setting a query in EditPara enables the submenu.
        QVERIFY(form->dxBarSubItemFields->isEnabled());
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        form->EditAsunto->setText(QStringLiteral("Cuota de "));
        form->EditAsunto->setFocus();
        form->dxBarSubItemFieldsMouseUp();
        // Items follow the query's columns in order.
        QCOMPARE(itemTexts(), (QStringList{QStringLiteral("Nombre"), QStringLiteral("Email")}));
        form->PopupMenuField->actions().first()->trigger();
        // The subject had focus, so the field is appended there in brackets.
        QCOMPARE(form->EditAsunto->text(), QStringLiteral("Cuota de [Nombre]"));
        form->PopupMenuField->close();
    }

    void massMailing()
    {
        // Row 2's name holds markup and CR LF, bound as a parameter so it is stored verbatim.
        db()->ExecSQL(QStringLiteral("CREATE TABLE Socios(Nombre NVARCHAR(255), Email NVARCHAR(255), Ciudad NVARCHAR(255))"));
        db()->ExecSQL(QStringLiteral("INSERT INTO Socios VALUES ('Ana', 'ana@example.com', 'Lugo'), (?, 'pepe@example.com', 'Vigo'), "
                                     "('Luis', 'luis@example.com', 'Ourense')"),
                      {QStringLiteral("</p><script>alert(1)</script>\r\n<b>x</b>")});
        const int before = received();
        auto form = shownEditor();
        form->SetMassiveMode();
        QTabWidget *tabs = form->TabControlRibbon;
        // In massive mode the preview tab and the plain-text tab start hidden and the single-send
        // panel is hidden; a recipients query makes the preview appear.
        const int preview = tabs->indexOf(form->TabItemPreview);
        QVERIFY(!tabs->isTabVisible(preview));
        QVERIFY(!tabs->isTabVisible(tabs->indexOf(form->dxRibbon1TabHTML)));
        QVERIFY(form->PanelButtonSend->isHidden());
        // The condition keeps all three rows.
        form->EditPara->setText(QStringLiteral("Socios (Ciudad <> 'Madrid')"));
        QVERIFY(tabs->isTabVisible(preview));
        form->EditAsunto->setText(QStringLiteral("Cuota de [Nombre]"));
        form->SetHTML(QStringLiteral("<p>Hola [Nombre], de [Ciudad]</p>"));
        form->AddAttachment(writeImage(QStringLiteral("recibo.png")), false);

        tabs->setCurrentIndex(preview);
        QVERIFY(form->PanelBody->isHidden());
        // The preview starts at row 1; the count reads " de  3" exactly as the form writes it.
        QCOMPARE(form->dxBarEditPos->text(), QStringLiteral("1"));
        QCOMPARE(form->dxBarStaticCount->text(), QStringLiteral(" de  3"));
        QCOMPARE(form->LabelPara->text(), QStringLiteral("ana@example.com"));
        QCOMPARE(form->LabelAsunto->text(), QStringLiteral("Cuota de Ana"));
        // Only the attachment's file name is shown.
        QCOMPARE(form->LabelAdjunto->text(), QStringLiteral("recibo.png"));
        // Moves to the last row, whose merged subject is then shown.
        form->ActionUltimoExecute();
        QCOMPARE(form->dxBarEditPos->text(), QStringLiteral("3"));
        QCOMPARE(form->LabelAsunto->text(), QStringLiteral("Cuota de Luis"));

        // The test mail: the shown row's mail to the test address.
        form->cxBarEditItemEmailTest->setText(QStringLiteral("prueba@example.com"));
        // The test mail is the shown row's mail, sent to the test address; it takes mail number
        // before + 1.
        form->dxBarLargeButtonTestMailClick();
        QCOMPARE(received(), before + 1);
        const QJsonObject test = receivedMail(before + 1);
        QCOMPARE(test[QStringLiteral("to")].toArray().first().toString(), QStringLiteral("prueba@example.com"));
        QCOMPARE(test[QStringLiteral("subject")].toString(), QStringLiteral("Cuota de Luis"));

        m_messages.clear();
        // Sends every row; the three mails are before + 2 to before + 4.
        form->ButtonEnviarTodosClick();
        QCOMPARE(received(), before + 4);
        QCOMPARE(form->EditNumero->text(), QStringLiteral("3"));
        QVERIFY2(m_messages.last().contains(QLatin1String("Se han enviado 3 correos")), qPrintable(m_messages.last()));
        // before + 3 is the second row's mail, the one with markup in its name.
        const QJsonObject hostile = receivedMail(before + 3);
        QCOMPARE(hostile[QStringLiteral("to")].toArray().first().toString(), QStringLiteral("pepe@example.com"));
        // In the subject the value stays raw, with its CR and LF each turned into a space.
        QCOMPARE(hostile[QStringLiteral("subject")].toString(), QStringLiteral("Cuota de </p><script>alert(1)</script>  <b>x</b>"));
        const QString html = leafOfType(hostile, QStringLiteral("text/html"))[QStringLiteral("text")].toString();
        // In the HTML body the value is escaped, so no script element appears.
        QVERIFY2(html.contains(QLatin1String("<p>Hola &lt;/p&gt;&lt;script&gt;alert(1)&lt;/script&gt;")), qPrintable(html));
        QVERIFY2(!html.contains(QLatin1String("<script>")), qPrintable(html));
        QVERIFY(!leafOfType(hostile, QStringLiteral("image/png")).isEmpty());
        QCOMPARE(receivedMail(before + 4)[QStringLiteral("subject")].toString(), QStringLiteral("Cuota de Luis"));
    }

    void mailingStopsAtRefusalAndGoesOn()
    {
        // Row 2's address is Refused, which the peer rejects.
        db()->ExecSQL(QStringLiteral("CREATE TABLE Lista(Nombre NVARCHAR(255), Email NVARCHAR(255))"));
        db()->ExecSQL(QStringLiteral("INSERT INTO Lista VALUES ('Ana', 'ana@example.com'), ('Rosa', ?), ('Luis', 'luis@example.com')"),
                      {Refused});
        const int before = received();
        auto form = shownEditor();
        form->SetMassiveMode();
        form->EditPara->setText(QStringLiteral("Lista"));
        form->EditAsunto->setText(QStringLiteral("Aviso"));
        form->TabControlRibbon->setCurrentWidget(form->TabItemPreview);

        m_messages.clear();
        form->ButtonEnviarTodosClick();
        // The mailing stops at the refused row: one mail, one counted, and the position left on
        // row 2.
        QCOMPARE(received(), before + 1);
        QCOMPARE(form->EditNumero->text(), QStringLiteral("1"));
        QCOMPARE(form->dxBarEditPos->text(), QStringLiteral("2"));
        const QString report = m_messages.last();
        // The report gives the rows sent, the refused row with its address, and the rows left
        // unsent.
        QVERIFY2(report.contains(QLatin1String("Se han enviado 1 correos (filas 1 a 1)")), qPrintable(report));
        QVERIFY2(report.contains(QStringLiteral("La fila 2 (%1) no se ha enviado").arg(Refused)), qPrintable(report));
        QVERIFY2(report.contains(QLatin1String("Las filas 2 a 3 no se han enviado")), qPrintable(report));

        // Once the address is put right, the next mailing goes on from the row that failed.
        db()->ExecSQL(QStringLiteral("UPDATE Lista SET Email = 'rosa@example.com' WHERE Nombre = 'Rosa'"));
        // Leaving the preview tab and coming back reads the rows again, so the corrected address
        // is used.
        form->TabControlRibbon->setCurrentWidget(form->dxRibbonEditor);
        form->TabControlRibbon->setCurrentWidget(form->TabItemPreview);
        form->ButtonEnviarTodosClick();
        QStringList recipients;
        // Every mail since `before` is read across both mailings, to show row 1 was not sent
        // twice.
        for (int i = before + 1; i <= received(); ++i)
            recipients << receivedMail(i)[QStringLiteral("to")].toArray().first().toString();
        QCOMPARE(recipients, (QStringList{QStringLiteral("ana@example.com"), QStringLiteral("rosa@example.com"),
                                          QStringLiteral("luis@example.com")}));
        QCOMPARE(form->EditNumero->text(), QStringLiteral("3"));
    }
};

int main(int argc, char *argv[])
{
    // Qt WebEngine needs shared OpenGL contexts, and the attribute must be set before the
    // application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestFormHTML test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_formhtml.moc"

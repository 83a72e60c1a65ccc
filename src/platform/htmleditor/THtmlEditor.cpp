/*
 * Hosts a contenteditable page and drives it by building JavaScript calls and running them in a
 * script world separate from the document's. The constructor sets up a page that accepts only its
 * first load, injects the web channel library together with the editor script, and loads a shell
 * whose content policy blocks the document's own scripts. Calls made before that load finishes are
 * queued in m_pending and flushed in order by pageLoaded. The page sends caret state back through
 * the bridge registered as "host", and caretReported turns it into the cached values the header's
 * getters return. m_gone records that the render process ended, after which HTML() throws instead
 * of waiting.
 */
#include "THtmlEditor.h"

#include "BrowserEngine.h"
#include "HtmlEditorBridge.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaEnum>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include <QPointer>

#include <memory>
#include <stdexcept>
#include <utility>

namespace {
// The web channel and the injected script are both placed in this world, so the editor code can
// reach "host" while the document's main world cannot.
constexpr quint32 EditorWorld = QWebEngineScript::ApplicationWorld;

// The document scripts cannot run in: only the editor's own world runs code.
const char *const Shell =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
    "<meta http-equiv=\"Content-Security-Policy\" content=\"script-src 'none'; object-src 'none'; frame-src 'none'\">"
    "<style id=\"editor-styles\"></style></head><body contenteditable=\"true\"></body></html>";

// A page that stays on the document it was given.
class EditorPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    // Subframes are always refused. The main frame is allowed once: std::exchange returns false
    // for the constructor's setHtml load and leaves m_shown true, so every later navigation, such
    // as a clicked link or a dropped file, is refused.
    bool acceptNavigationRequest(const QUrl &, NavigationType, bool isMainFrame) override
    {
        if (!isMainFrame)
            return false;
        return !std::exchange(m_shown, true);
    }

private:
    bool m_shown = false;
};

// Reads a Qt resource whole. A resource that cannot be opened throws std::logic_error, which
// leaves the constructor.
QString scriptText(const QString &resource)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        throw std::logic_error("missing resource " + resource.toStdString());
    return QString::fromUtf8(file.readAll());
}

// A JavaScript literal of the value.
QString literal(const QString &text)
{
    // Serialises a one-element JSON array and strips its brackets, leaving a quoted and escaped
    // string that is also a valid JavaScript literal: a"b becomes ["a\"b"], then "a\"b".
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

QString cssColor(const QColor &color)
{
    // Alpha is written as a fraction, as CSS expects: QColor(255, 0, 0, 128) gives rgba(255, 0, 0,
    // 0.50...).
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alphaF());
}

// Reverses cssColor for a list of red, green, blue and fractional alpha: [0, 0, 255, 0.5] gives
// alpha qRound(127.5) = 128. A list with fewer than four parts gives an invalid QColor.
QColor colorOf(const QVariant &value)
{
    const QVariantList parts = value.toList();
    if (parts.size() < 4)
        return QColor();
    return QColor(parts.at(0).toInt(), parts.at(1).toInt(), parts.at(2).toInt(), qRound(parts.at(3).toDouble() * 255));
}

// These names are both sent to the page's exec and matched against the names the page reports as
// active commands.
const char *commandName(THtmlEditor::Command command)
{
    switch (command) {
    case THtmlEditor::Bold: return "bold";
    case THtmlEditor::Italic: return "italic";
    case THtmlEditor::Underline: return "underline";
    case THtmlEditor::Strikeout: return "strikeThrough";
    case THtmlEditor::AlignLeft: return "justifyLeft";
    case THtmlEditor::AlignCenter: return "justifyCenter";
    case THtmlEditor::AlignRight: return "justifyRight";
    case THtmlEditor::OrderedList: return "insertOrderedList";
    case THtmlEditor::UnorderedList: return "insertUnorderedList";
    case THtmlEditor::IncreaseIndent: return "indent";
    case THtmlEditor::DecreaseIndent: return "outdent";
    case THtmlEditor::Subscript: return "subscript";
    case THtmlEditor::Superscript: return "superscript";
    case THtmlEditor::AlignFull: return "justifyFull";
    case THtmlEditor::Heading:
    case THtmlEditor::Copy:
    case THtmlEditor::Cut:
    case THtmlEditor::Paste:
    case THtmlEditor::Undo:
        break;
    }
    // Null only for commands that execute handles before its default branch. caretReported asks
    // only for Bold through UnorderedList, which all have names.
    return nullptr;
}
}

THtmlEditor::THtmlEditor(QWidget *parent)
    : QWebEngineView(parent), m_bridge(new HtmlEditorBridge(this)), m_channel(new QWebChannel(this))
{
    // Before anything starts the engine.
    BrowserEngine::EnsureCanStart();
    // The page is parented to the view, so the view owns it.
    auto *page = new EditorPage(this);
    setPage(page);
    // Page script may neither open windows nor use the clipboard. File URL access lets local
    // images load relative to the base URL given to setHtml.
    page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    page->settings()->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    m_channel->registerObject(QStringLiteral("host"), m_bridge);
    page->setWebChannel(m_channel, EditorWorld);
    QWebEngineScript script;
    script.setName(QStringLiteral("editor"));
    script.setWorldId(EditorWorld);
    // Runs once the shell is parsed, and only in the editor world. The channel library comes first
    // in the same source, so its definitions exist before the editor code runs.
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setSourceCode(scriptText(QStringLiteral(":/qtwebchannel/qwebchannel.js")) + QLatin1Char('\n')
                         + scriptText(QStringLiteral(":/htmleditor/editor.js")));
    page->scripts().insert(script);

    connect(m_bridge, &HtmlEditorBridge::reported, this, &THtmlEditor::caretReported);
    connect(page, &QWebEnginePage::loadFinished, this, &THtmlEditor::pageLoaded);
    // Without this flag HTML() would wait for an answer from a process that no longer exists.
    connect(page, &QWebEnginePage::renderProcessTerminated, this, [this] { m_gone = true; });
    // Local images of the document ("file://..." and relative names) load from the file system.
    page->setHtml(QString::fromLatin1(Shell), QUrl::fromLocalFile(QDir::tempPath() + QLatin1Char('/')));
}

// Only the first loadFinished counts. A failed load marks the page as gone, yet the queued scripts
// are still handed to the page, in the order they were queued.
void THtmlEditor::pageLoaded(bool ok)
{
    if (m_loaded)
        return;
    m_loaded = true;
    m_gone = !ok;
    while (!m_pending.isEmpty())
        page()->runJavaScript(m_pending.dequeue(), EditorWorld);
}

// Calls made before the load wait in the queue. pageLoaded sets m_loaded before it flushes, so
// later calls run after everything that was queued earlier.
void THtmlEditor::run(const QString &script)
{
    if (m_loaded)
        page()->runJavaScript(script, EditorWorld);
    else
        m_pending.enqueue(script);
}

// Blocks in a nested event loop that ignores user input until the page loads or its process ends.
// Both signals are connected before exec, so neither can be missed.
void THtmlEditor::waitForPage()
{
    if (m_loaded)
        return;
    QEventLoop loop;
    connect(page(), &QWebEnginePage::loadFinished, &loop, &QEventLoop::quit);
    connect(page(), &QWebEnginePage::renderProcessTerminated, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void THtmlEditor::setStyles(const QString &css)
{
    run(QStringLiteral("fondaliaEditor.setStyles(%1)").arg(literal(css)));
}

void THtmlEditor::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    run(QStringLiteral("fondaliaEditor.setEditable(%1)").arg(readOnly ? QStringLiteral("false") : QStringLiteral("true")));
}

// The callback holds the shared Answer, so an answer that arrives after this call has returned
// writes to the heap. The QPointer becomes null once the local loop is destroyed, so a late
// callback does not quit a dead loop.
QString THtmlEditor::HTML()
{
    waitForPage();
    // The answer may come after this call gave up (the page's process ended): it then lands in a
    // state of its own, not on this stack.
    struct Answer {
        QVariant value;
        bool given = false;
        QPointer<QEventLoop> loop;
    };
    const auto answer = std::make_shared<Answer>();
    if (!m_gone) {
        QEventLoop loop;
        answer->loop = &loop;
        connect(page(), &QWebEnginePage::renderProcessTerminated, &loop, &QEventLoop::quit);
        page()->runJavaScript(QStringLiteral("fondaliaEditor.html()"), EditorWorld, [answer](const QVariant &value) {
            answer->value = value;
            answer->given = true;
            if (answer->loop)
                answer->loop->quit();
        });
        // This check covers an answer that arrived before the loop started, so the loop is not
        // entered for nothing.
        if (!answer->given)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // Reached when the page was already gone or its process ended before answering.
    if (!answer->given)
        throw std::runtime_error("El editor HTML ha dejado de responder: su contenido se ha perdido");
    return answer->value.toString();
}

void THtmlEditor::setHTML(const QString &html)
{
    run(QStringLiteral("fondaliaEditor.setHTML(%1)").arg(literal(html)));
}

// Clipboard and undo use the page's own actions, which do not depend on the clipboard access
// denied to script in the constructor. Heading has a call of its own. Every other command goes to
// exec by name, and none of those names contains a quote.
void THtmlEditor::execute(Command command)
{
    switch (command) {
    case Copy:
        page()->triggerAction(QWebEnginePage::Copy);
        return;
    case Cut:
        page()->triggerAction(QWebEnginePage::Cut);
        return;
    case Paste:
        page()->triggerAction(QWebEnginePage::Paste);
        return;
    case Undo:
        page()->triggerAction(QWebEnginePage::Undo);
        return;
    case Heading:
        run(QStringLiteral("fondaliaEditor.heading()"));
        return;
    default:
        run(QStringLiteral("fondaliaEditor.exec('%1')").arg(QLatin1String(commandName(command))));
    }
}

void THtmlEditor::changeTable(TableChange change)
{
    // The enumerator's key is sent as text, for example AddRow becomes
    // fondaliaEditor.table('AddRow'). Q_ENUM on the type is what makes valueToKey work.
    run(QStringLiteral("fondaliaEditor.table('%1')").arg(QLatin1String(QMetaEnum::fromType<TableChange>().valueToKey(change))));
}

void THtmlEditor::highlightSyntax(Syntax syntax)
{
    // Sends the enumerator's key, for example Markdown, the same way as changeTable.
    run(QStringLiteral("fondaliaEditor.highlight('%1')").arg(QLatin1String(QMetaEnum::fromType<Syntax>().valueToKey(syntax))));
}

void THtmlEditor::setFontName(const QString &family)
{
    run(QStringLiteral("fondaliaEditor.fontName(%1)").arg(literal(family)));
}

void THtmlEditor::setFontSize(int pixels)
{
    run(QStringLiteral("fondaliaEditor.fontSize(%1)").arg(pixels));
}

void THtmlEditor::setColor(const QColor &color)
{
    // The colour goes to the page as a quoted CSS rgba() string.
    run(QStringLiteral("fondaliaEditor.color(%1)").arg(literal(cssColor(color))));
}

void THtmlEditor::setBgColor(const QColor &color)
{
    run(QStringLiteral("fondaliaEditor.background(%1)").arg(literal(cssColor(color))));
}

void THtmlEditor::insertText(const QString &text)
{
    run(QStringLiteral("fondaliaEditor.insertText(%1)").arg(literal(text)));
}

void THtmlEditor::insertImage(const QString &source, const QString &align, int width, int height)
{
    // Source and align are sent as string literals; width and height are sent as plain numbers.
    run(QStringLiteral("fondaliaEditor.insertImage(%1, %2, %3, %4)").arg(literal(source), literal(align)).arg(width).arg(height));
}

void THtmlEditor::setBackgroundImage(int elementIndex, const QString &address)
{
    // The index refers to a position in enclosingElements() as it was last reported.
    run(QStringLiteral("fondaliaEditor.backgroundImage(%1, %2)").arg(elementIndex).arg(literal(address)));
}

void THtmlEditor::insertLink(const QString &address)
{
    run(QStringLiteral("fondaliaEditor.insertLink(%1)").arg(literal(address)));
}

void THtmlEditor::selectWord()
{
    run(QStringLiteral("fondaliaEditor.selectWord()"));
}

// Each report replaces the whole cached state, so a key missing from the map leaves an empty
// string, 0 or an invalid colour rather than the previous value.
void THtmlEditor::caretReported(const QVariantMap &state)
{
    m_hasElement = state.value(QStringLiteral("element")).toBool();
    m_style = TextStyle();
    m_style.fontName = state.value(QStringLiteral("fontName")).toString();
    // The reported size may be fractional and is rounded: 13.5 gives 14.
    m_style.fontSize = qRound(state.value(QStringLiteral("fontSize")).toDouble());
    m_style.color = colorOf(state.value(QStringLiteral("color")));
    m_style.bgColor = colorOf(state.value(QStringLiteral("background")));
    m_family = state.value(QStringLiteral("family")).toString();
    m_enclosing = state.value(QStringLiteral("tags")).toStringList();
    m_activeCommands.clear();
    const QStringList active = state.value(QStringLiteral("commands")).toStringList();
    // Relies on the declared order of the enum: Bold through UnorderedList are the toggling
    // commands whose state the page reports.
    for (int c = Bold; c <= UnorderedList; ++c) {
        if (active.contains(QLatin1String(commandName(Command(c)))))
            m_activeCommands << Command(c);
    }
    // Emitted only after every field has been updated, so listeners read a complete state.
    emit CaretMoved();
}

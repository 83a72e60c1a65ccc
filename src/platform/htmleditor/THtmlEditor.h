#pragma once

#include <QColor>
#include <QQueue>
#include <QStringList>
#include <QWebEngineView>

class HtmlEditorBridge;
class QWebChannel;

// A WYSIWYG HTML editor on the browser engine: the body of a page is edited in place and every command
// runs in the page, so the HTML the user sees is the HTML that HTML() answers. The document's own
// scripts never run (neither script elements nor event attributes); the editor's code runs in a world
// of its own. The page never navigates away, so a dropped file or a clicked link loses nothing.
class THtmlEditor : public QWebEngineView {
    Q_OBJECT
public:
    // The text style at the caret, as the page last reported it.
    struct TextStyle {
        QString fontName;   // the family written on the text (first of its list); empty when inherited
        int fontSize = 0;   // pixels
        QColor color;
        QColor bgColor;
    };
    enum Command {
        Bold, Italic, Underline, Strikeout, AlignLeft, AlignCenter, AlignRight, OrderedList, UnorderedList,
        IncreaseIndent, DecreaseIndent, Subscript, Superscript, AlignFull, Heading, Copy, Cut, Paste, Undo
    };
    Q_ENUM(Command)
    // Changes of the table around the caret; nothing happens outside a table.
    enum TableChange { AddRow, DeleteRow, InsertColumn, DeleteColumn, IncreaseColspan, DecreaseColspan };
    Q_ENUM(TableChange)
    enum Syntax { Markdown, Pascal, Html };
    Q_ENUM(Syntax)

    explicit THtmlEditor(QWidget *parent = nullptr);

    // Style rules of the edited document.
    void setStyles(const QString &css);
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);

    // The inner HTML of the document's body. Waits for the page; throws std::runtime_error when the
    // page's process has gone.
    QString HTML();
    void setHTML(const QString &html);

    TextStyle textStyle() const { return m_style; }
    // Whether the caret lies in the document, and the computed family of the element there.
    bool hasCurrentElement() const { return m_hasElement; }
    QString currentElementFontFamily() const { return m_family; }
    // Tag names of the nearest block around the caret and of each enclosing element outward, inside the body.
    QStringList enclosingElements() const { return m_enclosing; }
    // Whether a toggling command (bold ... unordered list) is on at the caret.
    bool commandState(Command command) const { return m_activeCommands.contains(command); }

    // Heading makes the block at the caret a heading of level 1.
    void execute(Command command);
    void changeTable(TableChange change);
    // The selected text, or the block at the caret, becomes a block of code with its words coloured.
    void highlightSyntax(Syntax syntax);
    // Styles apply to the selection, or to the block at the caret when nothing is selected.
    void setFontName(const QString &family);
    void setFontSize(int pixels);
    void setColor(const QColor &color);
    void setBgColor(const QColor &color);
    // Inserts at the caret (at the end of the document when the caret is elsewhere).
    void insertText(const QString &text);
    // align: "left", "right" or empty; a size of 0 or less is left out.
    void insertImage(const QString &source, const QString &align, int width, int height);
    // The CSS background image of an element of enclosingElements().
    void setBackgroundImage(int elementIndex, const QString &address);
    void insertLink(const QString &address);
    void selectWord();

signals:
    void CaretMoved();

private:
    void pageLoaded(bool ok);
    void caretReported(const QVariantMap &state);
    // Runs page code once the page is there, in order.
    void run(const QString &script);
    void waitForPage();

    HtmlEditorBridge *m_bridge;
    QWebChannel *m_channel;
    bool m_loaded = false;
    bool m_gone = false;
    bool m_readOnly = false;
    QQueue<QString> m_pending;
    TextStyle m_style;
    bool m_hasElement = false;
    QString m_family;
    QStringList m_enclosing;
    QList<Command> m_activeCommands;
};

/*
 * Shows one content widget in a pop-up frame under an anchor widget, kept within the anchor's
 * screen. popup sizes and places the frame and focuses the content; every hide, whatever its
 * cause, emits closed. While the frame is open, typing keys that reach the content are re-sent to
 * the anchor.
 */
#include "TDropDownPopup.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>

TDropDownPopup::TDropDownPopup(QWidget *content, QWidget *anchor)
    : QFrame(anchor, Qt::Popup), m_content(content), m_anchor(anchor)
{
    setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(content);
    content->installEventFilter(this);
}

void TDropDownPopup::popup()
{
    const QSize hint = sizeHint();
    // The frame is at least as wide as the anchor and takes the height its layout asks for.
    QSize size(qMax(hint.width(), m_anchor->width()), hint.height());
    QPoint at = m_anchor->mapToGlobal(QPoint(0, m_anchor->height()));
    if (const QScreen *screen = m_anchor->screen()) {
        const QRect area = screen->availableGeometry();
        size = size.boundedTo(area.size());
        // Example: the anchor's bottom is at y 900, the available area ends at 1000 and the pop-up
        // is 200 high; 1100 > 1000, so the pop-up opens above the anchor and ends at its top edge.
        if (at.y() + size.height() > area.bottom())
            at.setY(m_anchor->mapToGlobal(QPoint(0, 0)).y() - size.height());
        at.setX(qBound(area.left(), at.x(), area.right() - size.width()));
    }
    setGeometry(QRect(at, size));
    show();
    m_content->setFocus();
}

void TDropDownPopup::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    emit closed();
}

bool TDropDownPopup::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_content && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Printable text and the caret and deletion keys go to the anchor. Keys with no printable
        // text, such as Up, Down, Enter and Escape, stay with the content.
        const bool editsText = !key->text().isEmpty() && key->text().at(0).isPrint();
        const bool movesInText = key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete
                                 || key->key() == Qt::Key_Left || key->key() == Qt::Key_Right
                                 || key->key() == Qt::Key_Home || key->key() == Qt::Key_End;
        if (editsText || movesInText) {
            QKeyEvent forwarded(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(), key->count());
            QApplication::sendEvent(m_anchor, &forwarded);
            // Returning true after sending keeps the content from also acting on the key.
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

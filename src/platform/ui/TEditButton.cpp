/*
 * Adds a text glyph at the trailing end of a line edit as a QAction and calls OnClick, when it is
 * set, on each trigger. The icon is the text drawn bold at 18 pixels, in the edit's text colour
 * and font family, on a transparent 32×32 picture.
 */
#include "TEditButton.h"

#include <QLineEdit>
#include <QPainter>
#include <QPixmap>

namespace {
QIcon textIcon(const QString &text, const QFont &font, const QColor &color)
{
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    QFont bold = font;
    bold.setBold(true);
    bold.setPixelSize(18);
    painter.setFont(bold);
    painter.setPen(color);
    painter.drawText(picture.rect(), Qt::AlignCenter, text);
    return QIcon(picture);
}
}

TEditButton::TEditButton(QLineEdit *edit, const QString &text) : QAction(edit)
{
    setText(text);
    setIcon(textIcon(text, edit->font(), edit->palette().color(QPalette::Text)));
    edit->addAction(this, QLineEdit::TrailingPosition);
    connect(this, &QAction::triggered, this, [this] {
        if (OnClick)
            OnClick(this);
    });
}

/*
 * Builds a character-picker window. A helper collects the offered code points, and the constructor
 * makes each one a centred list item whose tooltip gives its code point. Activating an item or
 * pressing Insertar passes the current item's text to the editor and closes the window, which then
 * deletes itself.
 */
#include "TAddCharForm.h"

#include "ComponentName.h"
#include "THtmlEditor.h"
#include "WindowPlacement.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Latin-1's letters and signs, then punctuation, currency, arrows, mathematics and other symbols.
QList<char32_t> offeredCharacters()
{
    QList<char32_t> characters;
    // char32_t is wide enough for c to reach 0x100, so the loop ends after 0xFF instead of
    // wrapping.
    for (char32_t c = 0xA1; c <= 0xFF; ++c) {
        if (c != 0xAD)   // the soft hyphen shows nothing
            characters << c;
    }
    const QString more = QStringLiteral("–—‘’‚“”„†‡•…‰′″‹›€£¥¢←↑→↓↔⇒⇔∞≈≠≡≤≥±√∑∏∂∆∫πΩµ™℃№✓✗☐☑★☆♠♣♥♦");
    // toUcs4 joins surrogate pairs, so each symbol in the string becomes exactly one entry.
    for (const char32_t c : more.toUcs4())
        characters << c;
    return characters;
}
}

TAddCharForm::TAddCharForm(QWidget *owner, THtmlEditor *editor) : QWidget(owner, Qt::Window), m_editor(editor)
{
    setObjectName(QStringLiteral("AddCharForm"));
    setWindowTitle(QStringLiteral("Insertar carácter"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(460, 340);

    ListCharacters = named(new QListWidget(this), "ListCharacters");
    ListCharacters->setViewMode(QListView::IconMode);
    ListCharacters->setMovement(QListView::Static);
    ListCharacters->setResizeMode(QListView::Adjust);
    ListCharacters->setUniformItemSizes(true);
    ListCharacters->setGridSize(QSize(32, 32));
    QFont large = ListCharacters->font();
    // The font grows to one and a half times its size, so 10 points becomes 15, while the grid
    // cells stay 32 pixels.
    large.setPointSizeF(large.pointSizeF() * 1.5);
    ListCharacters->setFont(large);
    for (const char32_t c : offeredCharacters()) {
        auto *item = new QListWidgetItem(QString::fromUcs4(&c, 1), ListCharacters);
        item->setTextAlignment(Qt::AlignCenter);
        // The code point is zero-padded to four hex digits and upper-cased, so 0xE9 shows as
        // U+00E9.
        item->setToolTip(QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper());
    }
    ButtonOK = named(new QPushButton(QStringLiteral("Insertar"), this), "ButtonOK");
    ButtonOK->setDefault(true);
    ButtonCancel = named(new QPushButton(QStringLiteral("Cancelar"), this), "ButtonCancel");

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    auto *column = new QVBoxLayout(this);
    column->addWidget(ListCharacters, 1);
    column->addLayout(buttons);

    // Activating an item with a double-click or Enter takes the same path as the button.
    connect(ListCharacters, &QListWidget::itemActivated, this, &TAddCharForm::ButtonOKClick);
    connect(ButtonOK, &QPushButton::clicked, this, &TAddCharForm::ButtonOKClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &QWidget::close);
    CenterOnScreen(this);
}

void TAddCharForm::ButtonOKClick()
{
    const QListWidgetItem *chosen = ListCharacters->currentItem();
    if (!chosen)
        return;
    // If the editor is destroyed while the dialog is open, the guarded pointer becomes null and OK
    // only closes the window.
    if (m_editor)
        m_editor->insertText(chosen->text());
    close();
}

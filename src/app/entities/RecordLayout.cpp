/*
 * Places the record window's frame and its labelled, bound controls with fixed pixel geometry.
 * frame must run first: it stores the tab control that bottomStripTop reads. Every bound control
 * takes the form's master bind source as its data source.
 */
#include "RecordLayout.h"

#include "TButton.h"
#include "TLabel.h"
#include "TSearchEditButton.h"
#include "TTabControl.h"
#include "TwwComboEdit.h"
#include "UnitQDBForm.h"

namespace {
// Height of the strip under the tab control that holds the two buttons.
constexpr int StripHeight = 50;
constexpr int ButtonWidth = 90, ButtonHeight = 30, Margin = 10;
}

QWidget *RecordLayout::frame(int width, int height, TTabControl *&tabs, TButton *&accept, TButton *&cancel)
{
    TQDBForm *form = m_form;
    form->resize(width, height);
    tabs = m_tabs = new TTabControl(form);
    place(m_tabs, "TabControl", QRect(0, 0, width, height - StripHeight));
    auto *page = new QWidget;
    m_tabs->addTab(page, QStringLiteral("Datos generales"));

    // Buttons are centred in the strip: with height 231 the top is 231 - 50 + (50 - 30) / 2 = 191.
    const int buttonTop = height - StripHeight + (StripHeight - ButtonHeight) / 2;
    accept = new TButton(form);
    // Aceptar leaves room for Cancelar and two margins: with width 511 it starts at 511 - 200 =
    // 311, and Cancelar at 511 - 100 = 411.
    place(accept, "ButtonAceptar", QRect(width - 2 * (ButtonWidth + Margin), buttonTop, ButtonWidth, ButtonHeight));
    accept->setText(QStringLiteral("Aceptar"));
    accept->setModalResult(1);
    cancel = new TButton(form);
    place(cancel, "ButtonCancelar", QRect(width - ButtonWidth - Margin, buttonTop, ButtonWidth, ButtonHeight));
    cancel->setText(QStringLiteral("Cancelar"));
    cancel->setModalResult(2);
    return page;
}

int RecordLayout::bottomStripTop() const
{
    // QRect::bottom is the last pixel row, so one more gives the first row below; a tab control
    // 181 high at 0 gives 181.
    return m_tabs->geometry().bottom() + 1;
}

TLabel *RecordLayout::label(QWidget *parent, const char *name, const QString &text, int x, int y) const
{
    auto *label = new TLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setText(text);
    // Sits 4 pixels below y, the top of the 24-pixel control on the same row; adjustSize then fits
    // the width to the text.
    label->move(x, y + 4);
    label->adjustSize();
    return label;
}

TwwComboEdit *RecordLayout::lookupCombo(QWidget *parent, const char *name, const QString &field, const QRect &geometry,
    const QString &searchText) const
{
    auto *combo = bound<TwwComboEdit>(parent, name, field, geometry);
    // An empty searchText adds no button at all, not even the hidden one.
    if (!searchText.isEmpty()) {
        auto *search = new TSearchEditButton(combo);
        search->setText(searchText);
        auto *spare = new TSearchEditButton(combo);
        spare->setVisible(false);
    }
    return combo;
}

void RecordLayout::tabOrder(const QList<QWidget *> &controls)
{
    // Chains each control to the next one; a list of fewer than two controls sets nothing.
    for (qsizetype i = 1; i < controls.size(); ++i)
        QWidget::setTabOrder(controls.at(i - 1), controls.at(i));
}

TBindSourceDB *RecordLayout::bindSource() const
{
    return m_form->BindSourceDBMaster;
}

void RecordLayout::place(QWidget *control, const char *name, const QRect &geometry)
{
    control->setObjectName(QLatin1String(name));
    control->setGeometry(geometry);
}

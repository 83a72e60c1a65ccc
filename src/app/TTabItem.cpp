/*
 * Creates a styled page whose zero-margin layout lets the adopted panel fill it; adopting also
 * shows the panel.
 */
#include "TTabItem.h"

#include <QVBoxLayout>

TTabItem::TTabItem(QWidget *parent) : QWidget(parent)
{
    setProperty("StyleLookup", QStringLiteral("TabItemContainerStyle"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void TTabItem::AdoptPanel(QWidget *panel)
{
    layout()->addWidget(panel);
    panel->show();
}

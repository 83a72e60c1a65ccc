/*
 * Counts live instances in alive and deletes itself when closed.
 */
#include "TestListWindow.h"

TestListWindow::TestListWindow(QWidget *parent) : QWidget(parent, Qt::WindowStaysOnTopHint)
{
    ++alive;
    setAttribute(Qt::WA_DeleteOnClose);
    (new QWidget(this))->setObjectName(QStringLiteral("PanelContainer"));
}

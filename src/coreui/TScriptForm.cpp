/*
 * Script windows are top-level and freed when closed; an owner that is not a widget gives no
 * parent.
 */
#include "TScriptForm.h"

TScriptForm::TScriptForm(QObject *AOwner) : QWidget(qobject_cast<QWidget *>(AOwner), Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose);
}

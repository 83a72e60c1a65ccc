#include "RecordActions.h"

#include "UnitFrameList.h"
#include "UnitQDBForm.h"

#include <QAbstractButton>
#include <QAction>
#include <QLineEdit>
#include <QTest>

bool RecordActions::start(TQDBFormList *list, QAction *action)
{
    action->trigger();
    return list->pFormEdit && QTest::qWaitForWindowActive(list->pFormEdit);
}

void RecordActions::typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

bool RecordActions::press(TQDBFormList *list, QAbstractButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
    return QTest::qWaitFor([&] { return !list->pFormEdit->isVisible() && list->PanelContainer->isEnabled(); });
}

/*
 * Drives a list window's record window with real input events, and waits on the window's state
 * instead of fixed delays. start and press return false when their wait times out or the window is
 * missing, so callers can fail the test.
 */
#include "RecordActions.h"

#include "UnitFrameList.h"
#include "UnitQDBForm.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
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
    // Selecting everything first makes the first key replace the old text.
    edit->selectAll();
    for (const QChar c : text) {
        // ASCII characters go through keyClick. Any other character is sent as a press and release
        // with key 0, carrying the character as text.
        if (c.unicode() < 0x80) {
            QTest::keyClick(edit, char(c.unicode()));
            continue;
        }
        // A character without a key of its own, as an input method delivers it.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(edit, &release);
    }
}

bool RecordActions::press(TQDBFormList *list, QAbstractButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
    // pFormEdit must exist. The wait also needs the list's PanelContainer to be enabled again, not
    // only the record window hidden.
    return QTest::qWaitFor([&] { return !list->pFormEdit->isVisible() && list->PanelContainer->isEnabled(); });
}

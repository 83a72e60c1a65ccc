/*
 * Shows a data module message as a box of the asked kind and answers the button chosen. From any
 * other thread the call is queued to the main thread and blocks until the box closes.
 */
#include "UserMessages.h"

#include "DataModuleWidgets.h"
#include "TMessageBox.h"

#include <QApplication>
#include <QThread>

int UserMessages::Show(const QString &text, TDataModuleMain::MessageKind kind)
{
    const auto show = [&] {
        // A box over another window than the active one would bring that window in front of it.
        QWidget *parent = QApplication::activeWindow() ? QApplication::activeWindow() : MainForm;
        switch (kind) {
        case TDataModuleMain::mkConfirmYesNo:
            return TMessageBox::confirm(parent, text, false);
        case TDataModuleMain::mkConfirmYesNoCancel:
            return TMessageBox::confirm(parent, text, true);
        // An error box has one button, so it always answers OK.
        case TDataModuleMain::mkError:
            TMessageBox::error(parent, text);
            return int(TMessageBox::mrOk);
        // A plain message falls through to the information box after the switch.
        case TDataModuleMain::mkPlain:
            break;
        }
        return TMessageBox::information(parent, text);
    };
    // A blocking queued call made from the main thread itself would deadlock, so there the box is
    // shown directly.
    if (QThread::currentThread() == qApp->thread())
        return show();
    // Stays Cancel if the queued call never runs.
    int answer = TMessageBox::mrCancel;
    QMetaObject::invokeMethod(qApp, [&] { answer = show(); }, Qt::BlockingQueuedConnection);
    return answer;
}

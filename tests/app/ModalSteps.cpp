#include "ModalSteps.h"

#include <QApplication>
#include <QEvent>
#include <QTest>
#include <QWidget>

ModalSteps::ModalSteps(QList<Step> steps) : m_steps(std::move(steps))
{
    connect(&m_timer, &QTimer::timeout, this, &ModalSteps::tick);
    m_timer.start(20);
}

bool ModalSteps::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Hide)
        m_handled.removeAll(watched);
    return false;
}

void ModalSteps::tick()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || m_handled.contains(modal) || m_steps.isEmpty())
        return;
    m_handled << modal;
    modal->installEventFilter(this);
    // From a timer of its own (not a posted event), so that a modal window that the step opens gets
    // this timer's ticks, and the next step.
    QTimer::singleShot(1, modal, [modal, step = m_steps.takeFirst()] {
        step(modal);
        // A step that failed leaves its window open: close it, so that the test goes on.
        if (QTest::currentTestFailed() && modal->isVisible())
            modal->close();
    });
}

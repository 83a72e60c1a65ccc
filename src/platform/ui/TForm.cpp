/*
 * Runs a form's FormCreate, FormShow and FormClose hooks from AfterConstruction and from Qt's show
 * and close events, and runs ShowModal as a nested event loop. ShowModal points m_modalLoop at its
 * local loop; hideEvent or the destructor quits it, so hiding, an accepted close or deletion ends
 * the wait. Components and FindComponent walk the QObject tree below a window.
 */
#include "TForm.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QShowEvent>

namespace {
void collect(QObject *owner, QList<QObject *> &components)
{
    for (QObject *child : owner->children()) {
        // A nested window is skipped together with all its children, so its controls are not
        // counted as this window's.
        if (const auto *widget = qobject_cast<QWidget *>(child); widget && widget->isWindow())
            continue;
        components.append(child);
        collect(child, components);
    }
}
}

TForm::TForm(QWidget *AOwner) : QWidget(AOwner, Qt::Window) {}

TForm::~TForm()
{
    if (m_modalLoop)
        m_modalLoop->quit();
}

void TForm::AfterConstruction()
{
    // std::exchange returns the old flag, so any call after the first returns before FormCreate.
    if (std::exchange(m_created, true))
        return;
    FormCreate(this);
}

int TForm::ShowModal()
{
    QEventLoop loop;
    m_modalLoop = &loop;
    const QPointer<TForm> self(this);
    setModalResult(0);
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    // The loop is entered only when showing made the window visible; otherwise no hide would come
    // to quit it.
    if (isVisible())
        loop.exec();
    // The form may have been deleted while the loop ran (caFree); the QPointer shows this, and
    // then no member is touched.
    if (!self)
        return 2;
    m_modalLoop = nullptr;
    setWindowModality(Qt::NonModal);
    return ModalResult();
}

void TForm::FormCreate(QObject *) {}

void TForm::FormShow(QObject *) {}

void TForm::FormClose(QObject *, TCloseAction &) {}

QList<QObject *> TForm::Components(QObject *window)
{
    QList<QObject *> components;
    collect(window, components);
    if (const auto *form = qobject_cast<TForm *>(window)) {
        for (QWidget *part : form->PlacedElsewhere()) {
            if (components.contains(part))
                continue;
            components.append(part);
            collect(part, components);
        }
    }
    return components;
}

QObject *TForm::FindComponent(QObject *window, const QString &name)
{
    for (QObject *component : Components(window)) {
        if (component->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return component;
    }
    return nullptr;
}

void TForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous shows, which come from the window system, do not run FormShow again.
    if (!event->spontaneous())
        FormShow(this);
}

void TForm::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_modalLoop)
        m_modalLoop->quit();
}

void TForm::closeEvent(QCloseEvent *event)
{
    TCloseAction action = caHide;
    FormClose(this, action);
    switch (action) {
    case caNone:
        event->ignore();
        return;
    case caFree:
        setAttribute(Qt::WA_DeleteOnClose);
        break;
    case caMinimize:
        event->ignore();
        showMinimized();
        return;
    case caHide:
        break;
    }
    event->accept();
}

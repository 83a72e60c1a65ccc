#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class QWidget;

// Answers the modal windows that show while it lives: one step for each time a modal window shows.
class ModalSteps : public QObject {
public:
    using Step = std::function<void(QWidget *)>;

    explicit ModalSteps(QList<Step> steps);
    int left() const { return int(m_steps.size()); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void tick();

    QList<Step> m_steps;
    QList<QPointer<QObject>> m_handled;
    QTimer m_timer;
};

/*
 * Ties one monitor to each script run: the engine's run guard makes a fresh monitor per run, and
 * the progress hook forwards elapsed time to whichever monitor is current. Through its weak engine
 * handle, the monitor's SQL scope check answers true once the engine is gone and otherwise returns
 * the engine's checkpoint result. Once a run has lasted a second, progress opens one modal dialog
 * whose button or dismissal asks the engine to stop. It then pumps events so the dialog stays
 * responsive.
 */
#include "ScriptRunMonitor.h"

#include "ScriptEngine.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ScriptRunMonitor::ScriptRunMonitor(const std::weak_ptr<ScriptEngine *> &engine)
    : m_engine(engine), m_sql([engine] {
          const std::shared_ptr<ScriptEngine *> alive = engine.lock();
          return !alive || (*alive)->checkpoint();
      })
{
}

void ScriptRunMonitor::watch(ScriptEngine &engine)
{
    // The monitor of the run under way, for the progress hook; the engine keeps both callbacks.
    auto current = std::make_shared<std::weak_ptr<ScriptRunMonitor>>();
    // The pointer the guard returns keeps the monitor alive for the run, while current holds only
    // a weak reference, so the hook stops reaching a monitor once that pointer is released.
    engine.setRunGuard([current, handle = engine.handle()]() -> std::shared_ptr<void> {
        auto monitor = std::make_shared<ScriptRunMonitor>(handle);
        *current = monitor;
        return monitor;
    });
    engine.setProgressHook([current](qint64 elapsedMsecs) {
        if (const std::shared_ptr<ScriptRunMonitor> monitor = current->lock())
            monitor->progress(elapsedMsecs);
    });
}

ScriptRunMonitor::~ScriptRunMonitor()
{
    delete m_dialog.data();
}

void ScriptRunMonitor::stop()
{
    if (const std::shared_ptr<ScriptEngine *> alive = m_engine.lock())
        (*alive)->requestStop();
}

void ScriptRunMonitor::progress(qint64 elapsedMsecs)
{
    // Without a QApplication, as in a core-only run, no dialog can be shown, so nothing happens at
    // all.
    if (elapsedMsecs < kShowAfterMsecs || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    if (!m_dialog) {
        auto *dialog = new QDialog(QApplication::activeWindow());
        dialog->setObjectName(QStringLiteral("ScriptRunMonitor"));
        dialog->setWindowTitle(QStringLiteral("Script en ejecución"));
        dialog->setWindowModality(Qt::ApplicationModal);
        auto *layout = new QVBoxLayout(dialog);
        layout->addWidget(new QLabel(QStringLiteral("El script sigue en ejecución."), dialog));
        auto *button = new QPushButton(QStringLiteral("Detener"), dialog);
        button->setObjectName(QStringLiteral("Detener"));
        layout->addWidget(button);
        QObject::connect(button, &QPushButton::clicked, dialog, [this] { stop(); });
        QObject::connect(dialog, &QDialog::rejected, dialog, [this] { stop(); });
        dialog->show();
        m_dialog = dialog;
    }
    QCoreApplication::processEvents();
}

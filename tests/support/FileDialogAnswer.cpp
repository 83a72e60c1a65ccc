#include "FileDialogAnswer.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

void FileDialogAnswer::next(const QString &path)
{
    auto *timer = new QTimer;
    timer->setInterval(20);
    auto answered = std::make_shared<QPointer<QFileDialog>>();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, path, answered] {
        QWidget *modal = QApplication::activeModalWidget();
        // Once its folder has loaded, the dialog may put the file it was opened with back into the name box:
        // replacing that other file is refused and the name typed again; replacing the typed one is accepted.
        // The question names the file it is about, whatever the name box shows by the time it is answered.
        if (auto *question = qobject_cast<QMessageBox *>(modal); question && *answered
            && question->parentWidget() == answered->data()) {
            const bool typed = question->text().contains(QFileInfo(path).fileName());
            question->button(typed ? QMessageBox::Yes : QMessageBox::No)->click();
            return;
        }
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (!dialog)
            return;
        if (!*answered) {
            *answered = dialog;
            QObject::connect(dialog, &QDialog::finished, timer, &QObject::deleteLater);
        }
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(path);
        // Queued, so that a question the dialog asks is answered by this timer.
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
    timer->start();
}

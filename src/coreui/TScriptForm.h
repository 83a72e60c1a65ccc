#pragma once

#include <QWidget>

// The window class scripts create and show: a plain top-level window with a caption.
class TScriptForm : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
public:
    Q_INVOKABLE explicit TScriptForm(QObject *AOwner = nullptr);

    QString Caption() const { return windowTitle(); }
    void setCaption(const QString &caption) { setWindowTitle(caption); }
    Q_INVOKABLE void Show() { show(); }
    Q_INVOKABLE void Close() { close(); }
};

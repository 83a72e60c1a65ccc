#pragma once

#include <QWebEngineView>

// A browser control that shows the page at an address.
class TWebBrowser : public QWebEngineView {
    Q_OBJECT
public:
    explicit TWebBrowser(QWidget *parent = nullptr);

    void Navigate(const QString &address);
};

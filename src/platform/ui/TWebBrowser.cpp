#include "TWebBrowser.h"

#include <QUrl>

TWebBrowser::TWebBrowser(QWidget *parent) : QWebEngineView(parent) {}

void TWebBrowser::Navigate(const QString &address)
{
    setUrl(QUrl(address));
}

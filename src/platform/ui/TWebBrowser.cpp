/*
 * Each browser calls BrowserEngine::EnsureCanStart while it is built; Navigate loads an address
 * given as text.
 */
#include "TWebBrowser.h"

#include "BrowserEngine.h"

#include <QUrl>

TWebBrowser::TWebBrowser(QWidget *parent) : QWebEngineView(parent)
{
    BrowserEngine::EnsureCanStart();
}

void TWebBrowser::Navigate(const QString &address)
{
    setUrl(QUrl(address));
}

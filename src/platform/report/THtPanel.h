#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QWebEngineView>

#include <memory>

class QPrinter;

// The HTML viewer: shows an HTML text as it is, prints it and hands the same text back. The text is
// loaded from a private temporary file, so pages of any size show; scripts in pages do not run, images
// and style sheets from the web load.
class THtPanel : public QWebEngineView {
    Q_OBJECT
public:
    explicit THtPanel(QWidget *parent = nullptr);
    ~THtPanel() override;

    // The HTML text shown (the last one given).
    QString HTML() const { return m_html; }
    void setHTML(const QString &html);
    // Whether the last text given has finished loading.
    bool isLoaded() const { return m_loaded; }
    // Prints the page shown and waits until the printer has it; false when printing failed.
    bool Print(QPrinter *printer);

signals:
    void Loaded(bool ok);

private:
    QString m_html;
    bool m_loaded = false;
    std::unique_ptr<QTemporaryDir> m_folder;
    int m_pages = 0;
};

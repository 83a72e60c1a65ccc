#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The about window: the maker's logo and name, the product, the version with the date of the executable,
// and the licence ("eula.es.txt" of the data folder when there is one). Frees itself when closed.
class TFormAcercaDe : public QWidget {
    Q_OBJECT
public:
    explicit TFormAcercaDe(QWidget *owner = nullptr);

    QWidget *Rectangle;
    QLabel *Image1;
    QWidget *LayoutClient;
    QLabel *LabelName;
    QLabel *LabelVersion;
    QLabel *LabelSV;
    QLabel *Label1;
    QPlainTextEdit *MemoComments;
    QPushButton *ButtonAceptar;

public slots:
    void ButtonAceptarClick();
    void Image1Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString m_makerUrl;
};

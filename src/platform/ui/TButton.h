#pragma once

#include <QPushButton>

// A push button; a click on one with a modal result (not 0) gives its window (a TForm) that result.
class TButton : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(int ModalResult READ ModalResult WRITE setModalResult)
public:
    explicit TButton(QWidget *parent = nullptr);

    int ModalResult() const { return m_modalResult; }
    void setModalResult(int modalResult) { m_modalResult = modalResult; }

private:
    int m_modalResult = 0;
};

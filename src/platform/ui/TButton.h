#pragma once

#include <QPushButton>

// A push button; a click on one with a modal result (not 0) gives its window (a TForm) that result. One
// that cancels takes no focus from a click, so that cancelling does not first leave, and check, the
// control being typed in.
class TButton : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(int ModalResult READ ModalResult WRITE setModalResult)
public:
    explicit TButton(QWidget *parent = nullptr);

    int ModalResult() const { return m_modalResult; }
    void setModalResult(int modalResult);

private:
    int m_modalResult = 0;
};

#pragma once

#include <QFrame>

// The drop-down window of an edit: a pop-up frame holding one content widget, shown under the edit and
// at least as wide as it. Closes on a click outside or Escape and then emits closed. Keys that edit text
// go on to the edit, so typing continues there while the list is open.
class TDropDownPopup : public QFrame {
    Q_OBJECT
public:
    TDropDownPopup(QWidget *content, QWidget *anchor);

    QWidget *content() const { return m_content; }
    void popup();

signals:
    void closed();

protected:
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_content;
    QWidget *m_anchor;
};

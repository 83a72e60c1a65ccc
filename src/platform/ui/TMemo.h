#pragma once

#include "TDataControl.h"
#include "TKeyDownSource.h"

#include <QPlainTextEdit>

// A multi-line data edit over a text field; writes the field when it is left or a post begins, and only
// after the user changed the text.
class TMemo : public QPlainTextEdit, public TKeyDownSource, public TDataControl {
    Q_OBJECT
    Q_PROPERTY(QString DataField READ DataField WRITE setDataField)
    Q_PROPERTY(TDataSource *DataSource READ DataSource WRITE setDataSource)
public:
    explicit TMemo(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool m_showing = false;
};

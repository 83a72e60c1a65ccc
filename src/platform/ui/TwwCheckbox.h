#pragma once

#include "TDataControl.h"
#include "TKeyDownSource.h"

#include <QCheckBox>

// A data check box over a Boolean field; writes the field when it is left or a post begins, and only
// after the user toggled it.
class TwwCheckbox : public QCheckBox, public TKeyDownSource, public TDataControl {
    Q_OBJECT
    Q_PROPERTY(QString DataField READ DataField WRITE setDataField)
    Q_PROPERTY(TDataSource *DataSource READ DataSource WRITE setDataSource)
public:
    explicit TwwCheckbox(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};

#pragma once

#include "TDataControl.h"
#include "TKeyDownSource.h"

#include <QCheckBox>

// A data check box over a Boolean field; writes the field when it is left or a post begins, and only
// after the user toggled it. With ValueUnchecked set it stands for a text field instead: unticked when
// the field's text is ValueUnchecked, ticked for any other text; ticking writes ValueChecked, unticking
// ValueUnchecked.
class TwwCheckbox : public QCheckBox, public TKeyDownSource, public TDataControl {
    Q_OBJECT
    Q_PROPERTY(QString DataField READ DataField WRITE setDataField)
    Q_PROPERTY(TDataSource *DataSource READ DataSource WRITE setDataSource)
    Q_PROPERTY(QString ValueChecked READ ValueChecked WRITE setValueChecked)
    Q_PROPERTY(QString ValueUnchecked READ ValueUnchecked WRITE setValueUnchecked)
public:
    explicit TwwCheckbox(QWidget *parent = nullptr);

    QString ValueChecked() const { return m_valueChecked; }
    void setValueChecked(const QString &text);
    QString ValueUnchecked() const { return m_valueUnchecked; }
    void setValueUnchecked(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool shownChecked(const TField *field) const;

    QString m_valueChecked;
    QString m_valueUnchecked;
};

#pragma once

#include "TDataSource.h"
#include "TKeyDownSource.h"

#include <QPlainTextEdit>

class TField;
class TFieldLink;

// A multi-line data edit over a text field; writes the field when it is left or a post begins, and only
// after the user changed the text.
class TMemo : public QPlainTextEdit, public TKeyDownSource {
    Q_OBJECT
    Q_PROPERTY(QString DataField READ DataField WRITE setDataField)
    Q_PROPERTY(TDataSource *DataSource READ DataSource WRITE setDataSource)
public:
    explicit TMemo(QWidget *parent = nullptr);

    TDataSource *DataSource() const;
    void setDataSource(TDataSource *dataSource);
    QString DataField() const;
    void setDataField(const QString &dataField);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    TFieldLink *m_link;
    bool m_showing = false;
};

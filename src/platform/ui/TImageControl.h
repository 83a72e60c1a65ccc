#pragma once

#include "TDataSource.h"

#include <QLabel>
#include <QPixmap>

#include <functional>

class TField;
class TFieldLink;

// A picture shown from a blob field (any image format Qt reads). A value that is no image shows an
// empty picture. OnChange runs each time the picture was taken from the field again.
class TImageControl : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString DataField READ DataField WRITE setDataField)
    Q_PROPERTY(TDataSource *DataSource READ DataSource WRITE setDataSource)
public:
    explicit TImageControl(QWidget *parent = nullptr);

    TDataSource *DataSource() const;
    void setDataSource(TDataSource *dataSource);
    QString DataField() const;
    void setDataField(const QString &dataField);
    TField *Field() const;  // nullptr when unbound or the dataset is closed

    QPixmap Bitmap() const { return pixmap(); }

    std::function<void(QObject *Sender)> OnChange;

private:
    void showField(TField *field);

    TFieldLink *m_link;
};

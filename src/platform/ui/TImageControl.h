#pragma once

#include "TDataControl.h"

#include <QLabel>
#include <QPixmap>

#include <functional>

class TField;

// A picture shown from a blob field (any image format Qt reads). A value that is no image shows an
// empty picture. OnChange runs each time the picture was taken from the field again.
class TImageControl : public QLabel, public TDataControl {
    Q_OBJECT
    Q_PROPERTY(QString DataField READ DataField WRITE setDataField)
    Q_PROPERTY(TDataSource *DataSource READ DataSource WRITE setDataSource)
public:
    explicit TImageControl(QWidget *parent = nullptr);

    QPixmap Bitmap() const { return pixmap(); }

    std::function<void(QObject *Sender)> OnChange;

private:
    void showField(TField *field);
};

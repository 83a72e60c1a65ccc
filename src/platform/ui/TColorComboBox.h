#pragma once

#include <QColor>
#include <QComboBox>

// A drop-down list of colours shown as swatches. Setting a colour that is not in the list adds it.
class TColorComboBox : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(QColor Color READ Color WRITE setColor NOTIFY ColorChanged)
public:
    explicit TColorComboBox(QWidget *parent = nullptr);

    QColor Color() const;
    void setColor(const QColor &color);

signals:
    // Another colour was chosen or set.
    void ColorChanged();

private:
    int addColor(const QColor &color);
};

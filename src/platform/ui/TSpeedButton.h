#pragma once

#include "TImageList.h"

#include <QPointer>
#include <QToolButton>

// A flat tool button showing image ImageIndex of its image list (Images), at the list's size.
class TSpeedButton : public QToolButton {
    Q_OBJECT
    Q_PROPERTY(TImageList *Images READ Images WRITE setImages)
    Q_PROPERTY(int ImageIndex READ ImageIndex WRITE setImageIndex)
public:
    explicit TSpeedButton(QWidget *parent = nullptr);

    TImageList *Images() const { return m_images; }
    void setImages(TImageList *images);
    int ImageIndex() const { return m_imageIndex; }
    void setImageIndex(int index);

private:
    void showImage();

    QPointer<TImageList> m_images;
    int m_imageIndex = -1;
};

#pragma once

#include "TImageList.h"

#include <QPointer>
#include <QTabWidget>

// A tab widget whose tabs show images of an image list (Images) by index; -1 shows none.
class TTabControl : public QTabWidget {
    Q_OBJECT
    Q_PROPERTY(TImageList *Images READ Images WRITE setImages)
public:
    explicit TTabControl(QWidget *parent = nullptr) : QTabWidget(parent) {}

    TImageList *Images() const { return m_images; }
    void setImages(TImageList *images);
    int TabImageIndex(int tab) const;
    void setTabImageIndex(int tab, int imageIndex);

private:
    void showImage(int tab);

    QPointer<TImageList> m_images;
};

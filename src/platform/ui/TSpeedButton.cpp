/*
 * Refreshes the button's icon from its image list whenever the list or the index changes.
 */
#include "TSpeedButton.h"

TSpeedButton::TSpeedButton(QWidget *parent) : QToolButton(parent)
{
    setAutoRaise(true);
}

void TSpeedButton::setImages(TImageList *images)
{
    m_images = images;
    showImage();
}

void TSpeedButton::setImageIndex(int index)
{
    m_imageIndex = index;
    showImage();
}

void TSpeedButton::showImage()
{
    setIcon(m_images ? m_images->icon(m_imageIndex) : QIcon());
    // Without a list, including a destroyed one read through the guarded pointer, the icon size
    // stays as it was.
    if (m_images)
        setIconSize(m_images->size());
}

/*
 * Stores each tab's image index in the tab bar's per-tab data and redraws that tab's icon whenever
 * the list or an index changes.
 */
#include "TTabControl.h"

#include <QTabBar>

void TTabControl::setImages(TImageList *images)
{
    m_images = images;
    if (images)
        setIconSize(images->size());
    for (int tab = 0; tab < count(); ++tab)
        showImage(tab);
}

int TTabControl::TabImageIndex(int tab) const
{
    const QVariant index = tabBar()->tabData(tab);
    // A tab that was never given an index has no data and reads as -1.
    return index.isValid() ? index.toInt() : -1;
}

void TTabControl::setTabImageIndex(int tab, int imageIndex)
{
    tabBar()->setTabData(tab, imageIndex);
    showImage(tab);
}

void TTabControl::showImage(int tab)
{
    setTabIcon(tab, m_images ? m_images->icon(TabImageIndex(tab)) : QIcon());
}

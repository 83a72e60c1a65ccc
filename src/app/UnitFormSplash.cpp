/*
 * Builds the borderless splash window: a fixed 440 by 248 translucent widget whose one label fills
 * it with the resource picture. The window is then centred on its screen.
 */
#include "UnitFormSplash.h"

#include "WindowPlacement.h"

#include <QIcon>
#include <QLabel>

TFormSplash::TFormSplash(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), Image1(new QLabel(this))
{
    setObjectName(QStringLiteral("FormSplash"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(440, 248);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(rect());
    // The icon picks the double-resolution picture on scaled screens.
    Image1->setPixmap(QIcon(QStringLiteral(":/app/splash.png")).pixmap(size(), devicePixelRatio()));
    // Centring measures the frame, so it comes after setFixedSize has set the final size.
    CenterOnScreen(this);
}

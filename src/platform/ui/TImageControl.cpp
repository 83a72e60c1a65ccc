/*
 * Shows a blob field as a scaled picture through a link whose write step does nothing. A null
 * field or bytes that fail to load give an empty pixmap.
 */
#include "TImageControl.h"

#include "TField.h"
#include "TFieldLink.h"

TImageControl::TImageControl(QWidget *parent)
    : QLabel(parent), TDataControl(new TFieldLink(this, [this](TField *field) { showField(field); }, [](TField *) {}))
{
    setScaledContents(true);
}

void TImageControl::showField(TField *field)
{
    QPixmap picture;
    if (field && !field->IsNull())
        picture.loadFromData(field->AsBytes());
    setPixmap(picture);
    if (OnChange)
        OnChange(this);
}

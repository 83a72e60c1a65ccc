/*
 * Each setter stores its value and emits changed with the column, so a listener can refresh after
 * any edit; setPickList and setCustomControl emit nothing.
 */
#include "TwwColumn.h"

TwwColumn::TwwColumn(const QString &fieldName, const QString &title, QObject *parent)
    : QObject(parent), m_fieldName(fieldName), m_title(title)
{
}

void TwwColumn::setFieldName(const QString &name)
{
    m_fieldName = name;
    change();
}

void TwwColumn::setTitle(const QString &title)
{
    m_title = title;
    change();
}

void TwwColumn::setWidth(int width)
{
    // An equal width returns early, so when the grid writes back a width it has just applied, no
    // second changed signal follows.
    if (width == m_width)
        return;
    m_width = width;
    change();
}

void TwwColumn::setVisible(bool visible)
{
    m_visible = visible;
    change();
}

void TwwColumn::setDisplayFormat(const QString &format)
{
    m_displayFormat = format;
    change();
}

void TwwColumn::setControlType(TwwGridControlType type)
{
    m_controlType = type;
    change();
}

void TwwColumn::setFooterValue(const QString &text)
{
    m_footerValue = text;
    change();
}

void TwwColumn::change()
{
    emit changed(this);
}

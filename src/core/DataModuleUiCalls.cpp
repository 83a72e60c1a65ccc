// The data module's look, lookup combos and grid layouts: each member hands its call to the window side
// (DataModuleUi). The busy period and the stored colours are the module's own.
#include "UnitDataModuleMain.h"

#include "DataModuleUi.h"

#include <stdexcept>

void TDataModuleMain::attachUi()
{
    // Made only once. With no maker registered m_ui stays null, and a later Register tries again.
    if (!m_ui)
        m_ui = DataModuleUi::Make(*this);
}

DataModuleUi &TDataModuleMain::ui() const
{
    // Every member that must reach the windows goes through here, so it throws std::logic_error
    // without a window side. The busy-cursor members test m_ui themselves and just skip.
    if (!m_ui)
        throw std::logic_error("El módulo de datos no tiene ventanas");
    return *m_ui;
}

void TDataModuleMain::SetMainConfig(QObject *ParentControl)
{
    ui().SetMainConfig(ParentControl);
}

qreal TDataModuleMain::GetScreenScale()
{
    return DataModuleUi::GetScreenScale();
}

// Showing sets bLoading and the busy cursor once; a second show while bLoading is ignored. Hiding
// turns the cursor off but leaves bLoading set, so only qOnIdle lets the next show through.
void TDataModuleMain::qLoadMask(const QString &, bool bShow)
{
    if (!bShow) {
        if (m_ui)
            m_ui->SetBusyCursor(false);
        return;
    }
    if (bLoading)
        return;
    bLoading = true;
    if (m_ui)
        m_ui->SetBusyCursor(true);
}

void TDataModuleMain::qOnIdle()
{
    if (m_ui)
        m_ui->SetBusyCursor(false);
    bLoading = false;
}

void TDataModuleMain::SetAnimation(bool)
{
}

void TDataModuleMain::qBlob2Canvas(TField *Blob, QLabel *Img)
{
    ui().qBlob2Canvas(Blob, Img);
}

quint32 TDataModuleMain::StoredColorToAlphaColor(const QVariant &value)
{
    constexpr quint32 Opaque = 0xFF000000u;
    if (!value.isValid() || value.isNull())
        return Opaque;
    const auto stored = quint32(value.toLongLong());
    // Swaps the lowest and third bytes and adds full alpha. Example: stored 0x000000FF becomes
    // 0x00FF0000, then 0xFFFF0000. A missing value gives plain opaque 0xFF000000.
    const quint32 swapped = (stored & 0xFF00FF00u) | ((stored & 0xFFu) << 16) | ((stored >> 16) & 0xFFu);
    return swapped + Opaque;
}

void TDataModuleMain::SetGridLayout(QObject *ParentControl, const QString &sFormName, bool bSave)
{
    ui().SetGridLayout(ParentControl, sFormName, bSave);
}

void TDataModuleMain::wwComboEditDropDown(QObject *Sender, bool &DoDefault)
{
    ui().wwComboEditDropDown(Sender, DoDefault);
}

void TDataModuleMain::wwComboEditTyping(QObject *Sender)
{
    ui().wwComboEditTyping(Sender);
}

void TDataModuleMain::ComboEditTyping(QObject *Sender)
{
    ui().ComboEditTyping(Sender);
}

void TDataModuleMain::TimerComboEditTimer()
{
    ui().TimerComboEditTimer();
}

void TDataModuleMain::wwComboEditClosePopup(QObject *Sender)
{
    ui().wwComboEditClosePopup(Sender);
}

void TDataModuleMain::wwButtonClick(QObject *Sender)
{
    ui().wwButtonClick(Sender);
}

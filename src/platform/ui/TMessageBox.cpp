/*
 * Builds a QMessageBox from a type and button flags and maps the clicked button back to a modal
 * result. The Buttons table fixes each flag's label, Qt role and result, and its row order is the
 * order in which buttons are added. The type picks the title and icon, and confirmation is the
 * fallback for both.
 */
#include "TMessageBox.h"

#include <QMessageBox>
#include <QPushButton>

namespace {
struct ButtonInfo {
    TMessageBox::TMsgDlgBtn button;
    const char16_t *text;
    QMessageBox::ButtonRole role;
    TMessageBox::TModalResult result;
};

constexpr ButtonInfo Buttons[] = {
    {TMessageBox::mbYes, u"Sí", QMessageBox::YesRole, TMessageBox::mrYes},
    {TMessageBox::mbNo, u"No", QMessageBox::NoRole, TMessageBox::mrNo},
    {TMessageBox::mbOK, u"OK", QMessageBox::AcceptRole, TMessageBox::mrOk},
    {TMessageBox::mbCancel, u"Cancelar", QMessageBox::RejectRole, TMessageBox::mrCancel},
    {TMessageBox::mbAbort, u"Abortar", QMessageBox::RejectRole, TMessageBox::mrAbort},
    {TMessageBox::mbRetry, u"Reintentar", QMessageBox::AcceptRole, TMessageBox::mrRetry},
    {TMessageBox::mbIgnore, u"Ignorar", QMessageBox::AcceptRole, TMessageBox::mrIgnore},
    {TMessageBox::mbAll, u"Todos", QMessageBox::YesRole, TMessageBox::mrAll},
    {TMessageBox::mbNoToAll, u"No a todos", QMessageBox::NoRole, TMessageBox::mrNoToAll},
    {TMessageBox::mbYesToAll, u"Sí a todos", QMessageBox::YesRole, TMessageBox::mrYesToAll},
    {TMessageBox::mbHelp, u"Ayuda", QMessageBox::ActionRole, TMessageBox::mrHelp},
    {TMessageBox::mbClose, u"Cerrar", QMessageBox::RejectRole, TMessageBox::mrClose},
};

QString title(TMessageBox::TMsgDlgType type)
{
    switch (type) {
    case TMessageBox::mtWarning:
        return QStringLiteral("Advertencia");
    case TMessageBox::mtError:
        return QStringLiteral("Error");
    case TMessageBox::mtInformation:
        return QStringLiteral("Información");
    case TMessageBox::mtConfirmation:
        break;
    }
    return QStringLiteral("Confirmar");
}

QMessageBox::Icon icon(TMessageBox::TMsgDlgType type)
{
    switch (type) {
    case TMessageBox::mtWarning:
        return QMessageBox::Warning;
    case TMessageBox::mtError:
        return QMessageBox::Critical;
    case TMessageBox::mtInformation:
        return QMessageBox::Information;
    case TMessageBox::mtConfirmation:
        break;
    }
    return QMessageBox::Question;
}
}

int TMessageBox::messageDlg(QWidget *parent, const QString &text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    // Starting with NoButton means only the buttons the table adds appear.
    QMessageBox box(icon(type), title(type), text, QMessageBox::NoButton, parent);
    QList<QPair<QAbstractButton *, TModalResult>> results;
    QAbstractButton *escape = nullptr;
    for (const ButtonInfo &info : Buttons) {
        if (!buttons.testFlag(info.button))
            continue;
        // QString::fromUtf16 reads the char16_t literal, so the accented labels come through
        // whole.
        QPushButton *button = box.addButton(QString::fromUtf16(info.text), info.role);
        results.append({button, info.result});
        // Cancelar always takes Escape; otherwise the first of No and Cerrar, in table order,
        // takes it. Example: No | Cerrar makes No the escape button, and No | Cancelar makes it
        // Cancelar.
        if (info.button == mbCancel || (!escape && (info.button == mbNo || info.button == mbClose)))
            escape = button;
    }
    if (escape)
        box.setEscapeButton(escape);
    box.exec();
    for (const auto &[button, result] : results) {
        if (box.clickedButton() == button)
            return result;
    }
    // A click on a button not in the list, or no click at all, answers mrCancel.
    return mrCancel;
}

int TMessageBox::information(QWidget *parent, const QString &text)
{
    return messageDlg(parent, text, mtInformation, mbOK);
}

int TMessageBox::confirm(QWidget *parent, const QString &text, bool withCancel)
{
    // Without Cancelar, Escape answers No (7) through the escape rule above.
    return messageDlg(parent, text, mtConfirmation, withCancel ? mbYes | mbNo | mbCancel : mbYes | mbNo);
}

void TMessageBox::error(QWidget *parent, const QString &text)
{
    // The result is dropped, since OK is the only button.
    messageDlg(parent, text, mtError, mbOK);
}

#pragma once

#include <QFlags>
#include <QString>

class QWidget;

// Modal message boxes with Spanish titles and button texts. Answers are the modal results of the button
// clicked: 1 OK, 2 Cancelar, 3 Abortar, 4 Reintentar, 5 Ignorar, 6 Sí, 7 No, 8 Cerrar, 9 Ayuda,
// 12 Todos, 13 No a todos, 14 Sí a todos.
class TMessageBox {
public:
    enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation };
    enum TMsgDlgBtn {
        mbYes = 0x1, mbNo = 0x2, mbOK = 0x4, mbCancel = 0x8, mbAbort = 0x10, mbRetry = 0x20, mbIgnore = 0x40,
        mbAll = 0x80, mbNoToAll = 0x100, mbYesToAll = 0x200, mbHelp = 0x400, mbClose = 0x800
    };
    Q_DECLARE_FLAGS(TMsgDlgButtons, TMsgDlgBtn)
    enum TModalResult {
        mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7, mrClose = 8,
        mrHelp = 9, mrAll = 12, mrNoToAll = 13, mrYesToAll = 14
    };

    // Titles "Advertencia", "Error", "Información" or "Confirmar"; buttons in the order of TMsgDlgBtn.
    // Escape answers Cancelar, No or Cerrar when the box has one of them.
    static int messageDlg(QWidget *parent, const QString &text, TMsgDlgType type, TMsgDlgButtons buttons);

    static int information(QWidget *parent, const QString &text);                 // OK: 1
    static int confirm(QWidget *parent, const QString &text, bool withCancel);     // Sí 6, No 7, Cancelar 2
    static void error(QWidget *parent, const QString &text);
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TMessageBox::TMsgDlgButtons)

#pragma once

#include "UnitQDBForm.h"

class TButton;
class TLabel;
class TTabControl;
class TwwEdit;

// The record window of an account: its key, which the user types and chooses in the journal, and its
// description.
class TQDBFormCuentas : public TQDBForm {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TQDBFormCuentas(QWidget *AOwner = nullptr);

    TTabControl *TabControl;
    TLabel *LabelCuenta;
    TwwEdit *DBEditCuenta;
    TLabel *LabelDescripcion;
    TwwEdit *wwEditDescripcion;
    TButton *ButtonAceptar;
    TButton *ButtonCancelar;
};

#pragma once

#include "UnitQDBForm.h"

class TButton;
class TLayout;
class TTabControl;
class TwwEdit;

// A record window as the entity windows make them: a tab control with one tab of designed controls, a
// panel for field definitions that name it as their parent, and the two buttons.
class TQDBFormPrueba : public TQDBForm {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TQDBFormPrueba(QWidget *AOwner = nullptr);

    TTabControl *TabControl;
    TLayout *PanelExtra;
    TwwEdit *DBEditCuenta;
    TwwEdit *wwEditDescripcion;
    TButton *ButtonAceptar;
    TButton *ButtonCancelar;
};

#pragma once

#include "UnitQDBForm.h"

class TButton;
class TLabel;
class TTabControl;
class TwwCheckbox;
class TwwEdit;

// The record window of a usual concept: whether it is income, its name and its detail.
class TQDBFormConceptos : public TQDBForm {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TQDBFormConceptos(QWidget *AOwner = nullptr);

    TTabControl *TabControl;
    TwwCheckbox *CheckBoxEsIngreso;
    TLabel *LabelNombre;
    TwwEdit *EditNombre;
    TLabel *LabelDetalle;
    TwwEdit *EditDetalle;
    TButton *ButtonAceptar;
    TButton *ButtonCancelar;
};

#pragma once

#include "UnitQDBForm.h"

class TButton;
class TCheckBox;
class TLabel;
class TTabControl;
class TwwCalendarEdit;
class TwwCheckbox;
class TwwComboEdit;
class TwwEdit;

// The record window of a journal entry: date, counterparty, concept, detail, account and amount; a box
// that shows whether the entry's concept marks income, and "Crear otro apunte", which the journal list
// reads to offer the next new entry.
class TQDBFormDiario : public TQDBForm {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TQDBFormDiario(QWidget *AOwner = nullptr);

    TTabControl *TabControl;
    TLabel *LabelFecha;
    TwwCalendarEdit *wwCalendarEdit;
    TwwEdit *DBEditCodigo;
    TLabel *LabelRemitente;
    TwwComboEdit *wwComboEditRemitentes;
    TLabel *LabelConcepto;
    TwwComboEdit *wwComboEditConceptos;
    TLabel *LabelDetalle;
    TwwEdit *wwEditDetalle;
    TLabel *LabelCuenta;
    TwwComboEdit *wwComboEditCuentas;
    TLabel *LabelImporte;
    TwwEdit *wwEditImporte;
    QWidget *LayoutInfo;
    TLabel *LabelComercio;
    TwwCheckbox *CheckBoxEsIngreso;
    TCheckBox *CheckBoxContinuo;
    TButton *ButtonAceptar;
    TButton *ButtonCancelar;

    void FormCreate(QObject *Sender) override;
    void FormShow(QObject *Sender) override;
};

#pragma once

#include "UnitQDBForm.h"

class QGroupBox;
class TButton;
class TLabel;
class TTabControl;
class TwwComboEdit;
class TwwEdit;

// The record window of a counterparty: contact data in two columns, and the usual operation with it
// (concept, detail, account).
class TQDBFormRemitentes : public TQDBForm {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TQDBFormRemitentes(QWidget *AOwner = nullptr);

    TTabControl *TabControl;
    TwwEdit *DBEditNombre;
    TwwEdit *wwEditContacto;
    TwwEdit *DBEditDireccion;
    TwwEdit *DBEditCiudad;
    TwwEdit *DBEditNotas;
    TwwEdit *DBEditTelefono;
    TwwEdit *DBEditMovil;
    TwwEdit *DBEditFax;
    TwwEdit *DBEditWeb;
    TwwEdit *wwEditEmail;
    QGroupBox *GroupBoxOperacion;
    TwwComboEdit *wwComboEditConceptos;
    TwwEdit *wwEditDetalle;
    TwwComboEdit *wwComboEditCuentas;
    TButton *ButtonAceptar;
    TButton *ButtonCancelar;

    void FormCreate(QObject *Sender) override;
};

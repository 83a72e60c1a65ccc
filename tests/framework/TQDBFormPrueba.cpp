/*
 * Builds a record window by hand, control by control, each with its object name set. The tab
 * control's first page, "Datos generales", holds two edits bound through BindSourceDBMaster to
 * ID_CUENTAS and Descripcion, plus the PanelExtra panel. Two buttons sit directly on the window
 * below the tabs and carry different modal results.
 */
#include "TQDBFormPrueba.h"

#include "TBindSourceDB.h"
#include "TButton.h"
#include "TLayout.h"
#include "TTabControl.h"
#include "TwwEdit.h"

TQDBFormPrueba::TQDBFormPrueba(QWidget *AOwner) : TQDBForm(AOwner)
{
    TabControl = new TTabControl(this);
    TabControl->setObjectName(QStringLiteral("TabControl"));
    TabControl->setGeometry(0, 0, 795, 500);
    // The page has no parent until addTab takes it into the tab control.
    auto *page = new QWidget;
    TabControl->addTab(page, QStringLiteral("Datos generales"));
    DBEditCuenta = new TwwEdit(page);
    DBEditCuenta->setObjectName(QStringLiteral("DBEditCuenta"));
    DBEditCuenta->setGeometry(120, 10, 200, 24);
    // BindSourceDBMaster comes from TQDBForm, so both edits follow the record window's master
    // data.
    DBEditCuenta->setDataSource(BindSourceDBMaster);
    DBEditCuenta->setDataField(QStringLiteral("ID_CUENTAS"));
    wwEditDescripcion = new TwwEdit(page);
    wwEditDescripcion->setObjectName(QStringLiteral("wwEditDescripcion"));
    wwEditDescripcion->setGeometry(120, 40, 300, 24);
    wwEditDescripcion->setDataSource(BindSourceDBMaster);
    wwEditDescripcion->setDataField(QStringLiteral("Descripcion"));
    PanelExtra = new TLayout(page);
    PanelExtra->setObjectName(QStringLiteral("PanelExtra"));
    PanelExtra->setGeometry(400, 200, 300, 200);

    // The buttons sit at y 515, below the tab control's 500-pixel height.
    ButtonAceptar = new TButton(this);
    ButtonAceptar->setObjectName(QStringLiteral("ButtonAceptar"));
    ButtonAceptar->setText(QStringLiteral("Aceptar"));
    ButtonAceptar->setModalResult(1);
    ButtonAceptar->setGeometry(580, 515, 90, 30);
    ButtonCancelar = new TButton(this);
    ButtonCancelar->setObjectName(QStringLiteral("ButtonCancelar"));
    ButtonCancelar->setText(QStringLiteral("Cancelar"));
    ButtonCancelar->setModalResult(2);
    ButtonCancelar->setGeometry(680, 515, 90, 30);
}

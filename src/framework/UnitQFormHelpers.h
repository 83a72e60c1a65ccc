#pragma once

#include "TForm.h"

#include <functional>

class QAction;
class TBindSourceDB;
class TDataSet;
class TSpeedButton;
class TToolBar;

// The donor of the navigator tool bar that every sub-table grid of a record window gets: "Crear" appends
// a row to the dataset of BindSourceDBNav, "Modificar", "Eliminar" (without asking), "Aceptar" and
// "Cancelar" edit, delete, post and cancel its current row. The window itself is never shown.
class TQFormHelpers : public TForm {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TQFormHelpers(QWidget *AOwner = nullptr);

    TToolBar *ToolBarNav;
    TSpeedButton *SpeedButton6;
    TSpeedButton *SpeedButton7;
    TSpeedButton *SpeedButton8;
    TSpeedButton *SpeedButton9;
    TSpeedButton *SpeedButton10;
    QAction *LiveBindingsBindNavigateInsert1;
    QAction *LiveBindingsBindNavigateEdit1;
    QAction *LiveBindingsBindNavigateDelete1;
    QAction *LiveBindingsBindNavigatePost1;
    QAction *LiveBindingsBindNavigateCancel1;
    TBindSourceDB *BindSourceDBNav;

    void FormCreate(QObject *Sender) override;
    virtual void LiveBindingsBindNavigateInsert1Execute(QObject *Sender);

private:
    QAction *addNavigatorAction(const char *name, const QString &text, int imageIndex, int width, int leftMargin,
        TSpeedButton *&button, const std::function<void(TDataSet *)> &operation);
    void updateActions();
};

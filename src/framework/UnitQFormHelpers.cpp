/*
 * Builds a form with a navigation toolbar whose five actions, Crear, Modificar, Eliminar, Aceptar
 * and Cancelar, act on BindSourceDBNav's dataset. addNavigatorAction creates each action with its
 * speed button. updateActions enables them from the source's state and rows whenever the state or
 * data changes.
 */
#include "UnitQFormHelpers.h"

#include "TBindSourceDB.h"
#include "TSpeedButton.h"
#include "TToolBar.h"
#include "UnitDataModuleMain.h"

#include <QAction>

TQFormHelpers::TQFormHelpers(QWidget *AOwner) : TForm(AOwner)
{
    setWindowTitle(QStringLiteral("Form1"));
    resize(640, 480);
    ToolBarNav = new TToolBar(this);
    ToolBarNav->setObjectName(QStringLiteral("ToolBarNav"));
    ToolBarNav->setFixedHeight(25);
    BindSourceDBNav = new TBindSourceDB(this);
    BindSourceDBNav->setObjectName(QStringLiteral("BindSourceDBNav"));

    // Crear passes no operation, and its trigger goes to LiveBindingsBindNavigateInsert1Execute,
    // which appends. The numbers are image index, button width and left gap. Only Aceptar gets a
    // 10 px gap.
    LiveBindingsBindNavigateInsert1 = addNavigatorAction(
        "LiveBindingsBindNavigateInsert1", QStringLiteral("Crear"), 3, 65, 0, SpeedButton6, nullptr);
    connect(LiveBindingsBindNavigateInsert1, &QAction::triggered, this,
        [this] { LiveBindingsBindNavigateInsert1Execute(LiveBindingsBindNavigateInsert1); });
    LiveBindingsBindNavigateEdit1 = addNavigatorAction("LiveBindingsBindNavigateEdit1", QStringLiteral("Modificar"), 4,
        90, 0, SpeedButton7, [](TDataSet *data) { data->Edit(); });
    LiveBindingsBindNavigateDelete1 = addNavigatorAction("LiveBindingsBindNavigateDelete1", QStringLiteral("Eliminar"),
        5, 80, 0, SpeedButton8, [](TDataSet *data) { data->Delete(); });
    LiveBindingsBindNavigatePost1 = addNavigatorAction("LiveBindingsBindNavigatePost1", QStringLiteral("Aceptar"), 6,
        80, 10, SpeedButton9, [](TDataSet *data) { data->Post(); });
    LiveBindingsBindNavigateCancel1 = addNavigatorAction("LiveBindingsBindNavigateCancel1", QStringLiteral("Cancelar"),
        7, 80, 0, SpeedButton10, [](TDataSet *data) { data->Cancel(); });
    connect(BindSourceDBNav, &TDataSource::StateChange, this, &TQFormHelpers::updateActions);
    connect(BindSourceDBNav, &TDataSource::DataChange, this, &TQFormHelpers::updateActions);
    // Sets the initial enabling, when no dataset is attached yet.
    updateActions();
}

QAction *TQFormHelpers::addNavigatorAction(const char *name, const QString &text, int imageIndex, int width,
    int leftMargin, TSpeedButton *&button, const std::function<void(TDataSet *)> &operation)
{
    auto *action = new QAction(text, this);
    action->setObjectName(QLatin1String(name));
    button = new TSpeedButton;
    button->setText(text);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Without DataModuleMain the button gets no images.
    button->setImages(DataModuleMain ? DataModuleMain->cxImageListButtons16x16 : nullptr);
    button->setImageIndex(imageIndex);
    button->setFixedWidth(width);
    if (leftMargin > 0) {
        auto *margin = new QWidget;
        margin->setFixedWidth(leftMargin);
        ToolBarNav->AddButton(margin);
    }
    ToolBarNav->AddButton(button);
    // A click triggers the action, and a disabled action ignores it. The button's enabled state
    // mirrors the action's.
    connect(button, &QToolButton::clicked, action, &QAction::trigger);
    connect(action, &QAction::changed, button, [button, action] { button->setEnabled(action->isEnabled()); });
    if (operation) {
        connect(action, &QAction::triggered, this, [this, operation] {
            // The dataset is read at trigger time, so a dataset attached later is used. With none
            // attached, nothing happens.
            if (TDataSet *dataSet = BindSourceDBNav->DataSet())
                DataModuleMain->RunReported([&] { operation(dataSet); });
        });
    }
    return action;
}

void TQFormHelpers::FormCreate(QObject *Sender)
{
    TForm::FormCreate(Sender);
    DataModuleMain->SetMainConfig(this);
}

void TQFormHelpers::LiveBindingsBindNavigateInsert1Execute(QObject *)
{
    if (TDataSet *dataSet = BindSourceDBNav->DataSet())
        DataModuleMain->RunReported([dataSet] { dataSet->Append(); });
}

void TQFormHelpers::updateActions()
{
    const TDataSet *dataSet = BindSourceDBNav->DataSet();
    const TDataSet::TDataSetState state = BindSourceDBNav->State();
    // Example: browsing with rows enables Crear, Modificar and Eliminar. Editing with rows enables
    // Eliminar, Aceptar and Cancelar. An inactive source enables nothing.
    const bool browsing = state == TDataSet::dsBrowse;
    const bool editing = state == TDataSet::dsEdit || state == TDataSet::dsInsert;
    const bool rows = dataSet && !dataSet->IsEmpty();
    LiveBindingsBindNavigateInsert1->setEnabled(browsing);
    LiveBindingsBindNavigateEdit1->setEnabled(browsing && rows);
    LiveBindingsBindNavigateDelete1->setEnabled(state != TDataSet::dsInactive && rows);
    LiveBindingsBindNavigatePost1->setEnabled(editing);
    LiveBindingsBindNavigateCancel1->setEnabled(editing);
}

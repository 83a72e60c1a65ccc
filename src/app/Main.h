#pragma once

#include "CredentialStore.h"
#include "LookedWindow.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QFrame;
class QLabel;
class QTabWidget;
class QTimer;
class TAniIndicator;
class TTabControl;
class TTabItem;

// The main window: a ribbon of actions over the tabs that hold the list windows, and the display of the
// background synchronisation. It signs the user in right after it is first shown.
class TMainForm : public QWidget, public LookedWindow {
    Q_OBJECT
public:
    // credentials: where the sign-in window remembers the password (the desktop's store when none is given).
    explicit TMainForm(std::unique_ptr<CredentialStore> credentials = nullptr, QWidget *parent = nullptr);
    ~TMainForm() override;

    TTabControl *lookTabs() override { return TabControlContainer; }
    QLabel *lookBackground() override { return ImagenFondo; }

    QTabWidget *TabControlRibbon;
    QFrame *Line1;
    TTabControl *TabControlContainer;
    QLabel *ImagenFondo;
    QWidget *LayoutStatus;
    QLabel *LabelSync;
    TAniIndicator *AniIndicator;
    QTimer *TimerAfterShow;
    QTimer *TimerLogin;
    QTimer *TimerTabItemDelete;

    QList<QAction *> ActionList;
    QAction *ActionListDiario;
    QAction *ActionListRemitentes;
    QAction *ActionListConceptos;
    QAction *ActionListCuentas;
    QAction *ActionListDiarioProgramado;
    QAction *ActionInformeDiario;
    QAction *ActionInformeGrafico;
    QAction *ActionInformeGraficoTerceros;
    QAction *ActionEmpresas;
    QAction *ActionCalendario;
    QAction *ActionQEplorer;
    QAction *ActionCalculadora;
    QAction *ActionEmail;
    QAction *ActionSoporteRemoto;
    QAction *ActionBuzon;
    QAction *ActionAyuda;
    QAction *ActionAcercaDe;

    // Opens the list window of class Name in a tab, or selects its tab when it is open.
    void InsertFrame(const QString &Name);
    // Opens the report parameter window of report sReport with the default values sValues.
    void ShowFormReport(QAction *Sender, const QString &sReport, const QString &sValues);

public slots:
    void TimerAfterShowTimer();
    void TimerLoginTimer();
    void TimerTabItemDeleteTimer();
    void TabControlContainerChange();
    void TabItemContainerMouseUp(TTabItem *Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void ActionListExecute();
    void ActionListUpdate();
    void ActionEmpresasUpdate();
    void ActionEmpresasExecute();
    // The mail action: a mail to the "Email" of the row under the grid cursor of the active list, if it has one.
    void ActionEmailExecute();
    // The suggestion mail to the maker's mailbox.
    void ActionBuzonExecute(const QString &mailbox);
    void ActionAyudaExecute();

protected:
    void showEvent(QShowEvent *event) override;
    // Quitting closes the lists first; a list that refuses (a row of it is being edited) keeps the program open.
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Creates an action of the action list; windowClass names the registered window it needs (empty: none).
    QAction *addAction(const char *name, const QString &text, int imageIndex, std::function<void()> onExecute,
                       const QString &windowClass = QString());
    void createActions();
    void buildRibbon();
    void writeBrowserFeatures();
    void applyStyleFile();
    // The platform's action-update pass; suspended while the synchronisation display runs.
    void updateActions();
    TTabItem *tabItem(int index) const;
    TTabItem *activeTab() const;
    void showWindow(const QString &className);
    // Closes the list windows of the tabs through their own close path and frees them with their tabs;
    // false at the first list that refuses, which stays open in the selected tab.
    bool closeLists();
    // closeLists before the cache is dropped; when a list stays open the user is told what to close.
    bool closeListsForNewCache();
    // Writes the settings row to the cloud and, once accepted, posts it and applies the look; otherwise
    // tells the user. True when saved.
    bool saveSettings();

    std::unique_ptr<CredentialStore> m_credentials;
    QTimer *m_updateTimer;
    bool m_signingIn = false;   // from the sign-in window's opening until the synchronisation display starts
    QPointer<TTabItem> m_tabToDelete;
};

/*
 * Builds and runs the main window: a ribbon of actions grouped into pages, a tab strip in which
 * each list window's panel is shown, and a status strip that reports cloud synchronisation.
 * Control starts with the first show the program makes, which opens the sign-in dialog. An
 * accepted sign-in enables the ribbon and starts a timer that polls the data module until
 * synchronisation ends; only then does the update timer resume enabling actions. The global data
 * module supplies the configuration row, sync state and messages, and the global MainForm points
 * at this window.
 */
#include "Main.h"

#include "CloudNames.h"
#include "CloudValueConverter.h"
#include "ComponentName.h"
#include "DataModuleWidgets.h"
#include "DesktopSettings.h"
#include "KeychainCredentialStore.h"
#include "StoreLimitError.h"
#include "TAniIndicator.h"
#include "TFDSQLiteBackup.h"
#include "TDataSet.h"
#include "TFDTable.h"
#include "TField.h"
#include "TFormRegistry.h"
#include "TImageList.h"
#include "TRibbonButton.h"
#include "TRibbonPage.h"
#include "TTabControl.h"
#include "TTabItem.h"
#include "UnitDataModuleMain.h"
#include "UnitFormConfiguracion.h"
#include "UnitFormHTML.h"
#include "UnitFormLogin.h"
#include "UnitFrameList.h"
#include "UnitQDBForm.h"
#include "WindowPlacement.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QSettings>
#include <QShowEvent>
#include <QStandardPaths>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {
// Registry class names checked by addAction and ActionEmpresasUpdate: an action whose window class
// is not registered stays disabled.
const QString SettingsWindow = QStringLiteral("TFormConfiguracion");
const QString ReportWindow = QStringLiteral("TQFormInforme");
const QString MailWindow = QStringLiteral("TFormHTML");
const QString HelpFile = QStringLiteral("Ayuda.pdf");
// Clicks on a tab left of this position close it (the close image sits at the tab's left end).
constexpr int CloseAreaWidth = 20;

// Creates a named, repeating timer owned by owner, not yet started; one-shot uses such as
// TimerAfterShow and TimerTabItemDelete stop it first thing in their handlers.
QTimer *makeTimer(QObject *owner, const char *name, int interval)
{
    auto *timer = named(new QTimer(owner), name);
    timer->setInterval(interval);
    return timer;
}
}

// A null credential store is replaced by the keychain one, so m_credentials is never null after
// construction and the sign-in dialog always gets one.
TMainForm::TMainForm(std::unique_ptr<CredentialStore> credentials, QWidget *parent)
    : QWidget(parent),
      m_credentials(credentials ? std::move(credentials) : std::make_unique<KeychainCredentialStore>())
{
    // Other parts reach this window through the global MainForm; the destructor clears it only
    // while it still points here.
    MainForm = this;
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Fondalia"));
    resize(964, 581);
    // The ribbon page rules come first so that the window's own rules, added after them, win where
    // both set the same property; a missing resource sets no sheet at all, the ribbon rules
    // included.
    QFile look(QStringLiteral(":/app/MainForm.qss"));
    if (look.open(QIODevice::ReadOnly))
        setStyleSheet(TRibbonPage::StyleSheet() + QString::fromUtf8(look.readAll()));

    TabControlRibbon = named(new QTabWidget(this), "TabControlRibbon");
    TabControlRibbon->setProperty("StyleLookup", QStringLiteral("TabControlRibbon"));
    TabControlRibbon->setDocumentMode(true);
    TabControlRibbon->setAttribute(Qt::WA_StyledBackground);
    // Disabled until a sign-in is accepted in TimerAfterShowTimer; afterwards ActionListUpdate
    // keeps it disabled while synchronisation runs.
    TabControlRibbon->setEnabled(false);

    LayoutStatus = named(new QWidget(this), "LayoutStatus");
    LabelSync = named(new QLabel(LayoutStatus), "LabelSync");
    LabelSync->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LabelSync->setWordWrap(false);
    AniIndicator = named(new TAniIndicator(LayoutStatus), "AniIndicator");
    AniIndicator->hide();
    auto *status = new QHBoxLayout(LayoutStatus);
    status->setContentsMargins(0, 0, 8, 0);
    status->addWidget(LabelSync);
    status->addWidget(AniIndicator);

    Line1 = named(new QFrame(this), "Line1");
    Line1->setFixedHeight(1);

    TabControlContainer = named(new TTabControl(this), "TabControlContainer");
    TabControlContainer->setProperty("StyleLookup", QStringLiteral("TabControlContainerStyle1"));
    TabControlContainer->setDocumentMode(true);
    // Image index 1 marks the current tab and -1 clears the mark; TabControlContainerChange and
    // TimerTabItemDeleteTimer keep only the current tab marked.
    TabControlContainer->setImages(DataModuleMain->cxImageListButtons16x16);
    // Its Tag is 1 while a tab removal is pending.
    TabControlContainer->setProperty("Tag", 0);
    // Mouse releases on the tab bar reach eventFilter, which turns a click on a tab's left end
    // into a close request.
    TabControlContainer->tabBar()->installEventFilter(this);
    connect(TabControlContainer, &QTabWidget::currentChanged, this, &TMainForm::TabControlContainerChange);

    ImagenFondo = named(new QLabel(this), "ImagenFondo");
    ImagenFondo->setAlignment(Qt::AlignCenter);
    ImagenFondo->setPixmap(QPixmap(QStringLiteral(":/app/fondo.png")));

    // The status strip lies over the right end of the ribbon's tab row; the background image over the tabs.
    auto *ribbonArea = new QGridLayout;
    ribbonArea->addWidget(TabControlRibbon, 0, 0);
    ribbonArea->addWidget(LayoutStatus, 0, 0, Qt::AlignTop | Qt::AlignRight);
    auto *tabArea = new QGridLayout;
    tabArea->addWidget(TabControlContainer, 0, 0);
    // The background image shares the tab control's cell and is shown only while no tab is open,
    // as ActionListUpdate decides.
    tabArea->addWidget(ImagenFondo, 0, 0);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(ribbonArea);
    column->addWidget(Line1);
    column->addLayout(tabArea, 1);

    // Started by showEvent; the 1 ms delay lets the window appear and the show finish before the
    // modal sign-in dialog opens.
    TimerAfterShow = makeTimer(this, "TimerAfterShow", 1);
    connect(TimerAfterShow, &QTimer::timeout, this, &TMainForm::TimerAfterShowTimer);
    TimerLogin = makeTimer(this, "TimerLogin", 500);
    connect(TimerLogin, &QTimer::timeout, this, &TMainForm::TimerLoginTimer);
    // Deleting the clicked tab 50 ms later lets the tab bar finish handling the release that asked
    // for it.
    TimerTabItemDelete = makeTimer(this, "TimerTabItemDelete", 50);
    connect(TimerTabItemDelete, &QTimer::timeout, this, &TMainForm::TimerTabItemDeleteTimer);
    m_updateTimer = makeTimer(this, "TimerActionUpdate", 150);
    connect(m_updateTimer, &QTimer::timeout, this, &TMainForm::updateActions);

    // createActions must run first: buildRibbon reads the action members and keeps only the
    // visible ones.
    createActions();
    buildRibbon();
    // Matching the ribbon's tab row height keeps the overlaid status strip within that row, clear
    // of the ribbon page below.
    LayoutStatus->setFixedHeight(TabControlRibbon->tabBar()->sizeHint().height());
    LayoutStatus->raise();
    ImagenFondo->raise();

    writeBrowserFeatures();
    // Runs after the window's own sheet is set; the application-wide sheet read from the working
    // folder then applies to every window.
    applyStyleFile();
    CenterOnScreen(this);
    m_updateTimer->start();
}

TMainForm::~TMainForm()
{
    // List windows have no owner: free those still in a tab, without closing them.
    for (int i = 0; i < TabControlContainer->count(); ++i)
        delete tabItem(i)->TagObject;
    if (MainForm == this)
        MainForm = nullptr;
}

// Creates an action owned by this window, with its 32x32 icon, and records it in ActionList; a
// null onExecute leaves it disabled and unconnected.
QAction *TMainForm::addAction(const char *name, const QString &text, int imageIndex, std::function<void()> onExecute,
                              const QString &windowClass)
{
    auto *action = named(new QAction(text, this), name);
    // Ribbon buttons show the whole text; the icon text would drop a trailing "...".
    action->setIconText(text);
    action->setIcon(DataModuleMain->cxImageListMain32x32->icon(imageIndex));
    // Actions whose window is not part of the program are shown but cannot be chosen.
    action->setEnabled(onExecute && (windowClass.isEmpty() || TFormRegistry::IsRegistered(windowClass)));
    if (onExecute) {
        // Qt calls slots in connection order, so ActionListExecute always runs before the action's
        // own handler.
        connect(action, &QAction::triggered, this, &TMainForm::ActionListExecute);
        connect(action, &QAction::triggered, this, std::move(onExecute));
    }
    // Added to the window so that shortcuts such as F1 on ActionAyuda fire while it is active.
    QWidget::addAction(action);
    ActionList << action;
    return action;
}

void TMainForm::createActions()
{
    // Each list action opens its window in a tab through InsertFrame, or selects the tab already
    // holding it.
    const auto list = [this](const QString &className) { return [this, className] { InsertFrame(className); }; };
    // The address of the action member is captured because that member is only assigned once
    // addAction returns; it is read when the action fires.
    const auto report = [this](QAction **action, const QString &number) {
        return [this, action, number] { ShowFormReport(*action, number, QString()); };
    };
    // Read once: the URLs and mailbox below are copied into their handlers, so later edits of the
    // file take effect only in a new main window.
    const DesktopSettings desktop(*DataModuleMain);

    ActionListDiario = addAction("ActionListDiario", QStringLiteral("Mi diario contable"), 0,
                                 list(QStringLiteral("TQDBFormListDiario")), QStringLiteral("TQDBFormListDiario"));
    ActionListRemitentes = addAction("ActionListRemitentes", QStringLiteral("Comercios, proveedores y otros remitentes"), 1,
                                     list(QStringLiteral("TQDBFormListRemitentes")), QStringLiteral("TQDBFormListRemitentes"));
    ActionListConceptos = addAction("ActionListConceptos", QStringLiteral("Conceptos habituales"), 2,
                                    list(QStringLiteral("TQDBFormListConceptos")), QStringLiteral("TQDBFormListConceptos"));
    ActionListCuentas = addAction("ActionListCuentas", QStringLiteral("Cuentas"), 7,
                                  list(QStringLiteral("TQDBFormListCuentas")), QStringLiteral("TQDBFormListCuentas"));
    ActionListDiarioProgramado = addAction("ActionListDiarioProgramado", QStringLiteral("Ingresos y gastos periódicos"), 8,
                                           list(QStringLiteral("TQDBFormListDiarioProgramado")),
                                           QStringLiteral("TQDBFormListDiarioProgramado"));
    ActionInformeDiario = addAction("ActionInformeDiario", QStringLiteral("Informe del diario"), 3,
                                    report(&ActionInformeDiario, QStringLiteral("30")), ReportWindow);
    ActionInformeGrafico = addAction("ActionInformeGrafico", QStringLiteral("Gráfico del diario"), 5,
                                     report(&ActionInformeGrafico, QStringLiteral("10")), ReportWindow);
    ActionInformeGraficoTerceros = addAction("ActionInformeGraficoTerceros", QStringLiteral("Gráfico del diario detallado"), 4,
                                             report(&ActionInformeGraficoTerceros, QStringLiteral("20")), ReportWindow);
    ActionEmpresas = addAction("ActionEmpresas", QStringLiteral("Configuración general..."), 6,
                               [this] { ActionEmpresasExecute(); }, SettingsWindow);
    ActionEmpresas->setToolTip(QStringLiteral("Configuración general"));
    ActionCalendario = addAction("ActionCalendario", QStringLiteral("Calendario"), 10,
                                 [this] { showWindow(QStringLiteral("TFormCalendario")); }, QStringLiteral("TFormCalendario"));
    ActionQEplorer = addAction("ActionQEplorer", QStringLiteral("Explorador de internet"), 11,
                               [url = desktop.SearchURL()] { DataModuleMain->OpenShellFile(url); });
    ActionQEplorer->setVisible(!desktop.SearchURL().isEmpty());
    // The name is looked up on the PATH; when it is not found the result is empty and the
    // calculator action is hidden, e.g. the default gnome-calculator on a desktop without it.
    const QString calculator = QStandardPaths::findExecutable(desktop.Calculator());
    ActionCalculadora = addAction("ActionCalculadora", QStringLiteral("Calculadora"), 9,
                                  [calculator] { QProcess::startDetached(calculator, {}); });
    ActionCalculadora->setToolTip(QStringLiteral("Calculadora"));
    ActionCalculadora->setVisible(!calculator.isEmpty());
    ActionEmail = addAction("ActionEmail", QStringLiteral("Enviar un correo electrónico..."), 12,
                            [this] { ActionEmailExecute(); }, MailWindow);
    ActionSoporteRemoto = addAction("ActionSoporteRemoto", QStringLiteral("Soporte remoto..."), 15,
                                    [url = desktop.SupportURL()] { DataModuleMain->OpenShellFile(url); });
    ActionSoporteRemoto->setVisible(!desktop.SupportURL().isEmpty());
    ActionBuzon = addAction("ActionBuzon", QStringLiteral("Buzón de sugerencias"), 14,
                            [this, mailbox = desktop.MakerMailbox()] { ActionBuzonExecute(mailbox); }, MailWindow);
    ActionBuzon->setToolTip(QStringLiteral("Buzón de sugerencias y errores"));
    ActionAyuda = addAction("ActionAyuda", QStringLiteral("Ayuda"), 13, [this] { ActionAyudaExecute(); });
    ActionAyuda->setShortcut(Qt::Key_F1);
    ActionAcercaDe = addAction("ActionAcercaDe", QStringLiteral("Acerca de..."), 16,
                               [this] { showWindow(QStringLiteral("TFormAcercaDe")); }, QStringLiteral("TFormAcercaDe"));
}

// Lays the actions into four fixed pages of captioned groups; a group whose actions are all hidden
// is left out, but its page is added even with no group left.
void TMainForm::buildRibbon()
{
    struct Group {
        QString caption;
        QList<QAction *> actions;
    };
    struct Page {
        QString title;
        QList<Group> groups;
    };
    const QList<Page> pages = {
        {QStringLiteral("Inicio"),
         {{QStringLiteral("Gestión de datos"), {ActionListDiario, ActionListRemitentes, ActionListConceptos}},
          {QStringLiteral("Gráficos e informes"), {ActionInformeDiario, ActionInformeGrafico, ActionInformeGraficoTerceros}}}},
        {QStringLiteral("Sistema"),
         {{QStringLiteral("Archivos de sistema"), {ActionListDiarioProgramado, ActionListCuentas}},
          {QStringLiteral("Administración"), {ActionEmpresas}}}},
        {QStringLiteral("Extras"),
         {{QStringLiteral("Aplicaciones"), {ActionCalendario, ActionQEplorer, ActionCalculadora, ActionEmail}}}},
        {QStringLiteral("Ayuda"),
         {{QStringLiteral("Soporte técnico"), {ActionSoporteRemoto, ActionBuzon, ActionAyuda}},
          {QStringLiteral("Fondalia"), {ActionAcercaDe}}}},
    };
    for (const Page &page : pages) {
        auto *tab = new TRibbonPage(TabControlRibbon);
        tab->setObjectName(QStringLiteral("TabItem") + page.title);
        for (const Group &group : page.groups) {
            QList<QAction *> shown;
            for (QAction *action : group.actions) {
                if (action->isVisible())
                    shown << action;
            }
            if (shown.isEmpty())
                continue;
            QHBoxLayout *buttons = tab->addGroup(group.caption);
            for (QAction *action : shown)
                buttons->addWidget(new TRibbonButton(action, tab));
        }
        TabControlRibbon->addTab(tab, page.title);
    }
}

void TMainForm::writeBrowserFeatures()
{
    // Values of the Windows web-browser control; elsewhere they land in the native settings store unused.
    QSettings registry(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Fondalia"));
    const QString key = QStringLiteral("SOFTWARE/Microsoft/Internet Explorer/Main/FeatureControl/%1/fondalia");
    registry.setValue(key.arg(QStringLiteral("FEATURE_BROWSER_EMULATION")), 12001);
    registry.setValue(key.arg(QStringLiteral("FEATURE_96DPI_PIXEL")), 1);
    registry.setValue(key.arg(QStringLiteral("FEATURE_GPU_RENDERING")), 1);
}

// The path is relative, so the file is looked up in the current working folder; without it the
// application keeps its present sheet.
void TMainForm::applyStyleFile()
{
    QFile style(QStringLiteral("White-win.style"));
    if (style.open(QIODevice::ReadOnly | QIODevice::Text))
        qApp->setStyleSheet(QString::fromUtf8(style.readAll()));
}

// Only a show the program makes starts the sign-in, not one the window system sends, such as on
// restoring from minimised; each such show starts it again.
void TMainForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        TimerAfterShow->start();
}

// Works out which tab was released on and where, relative to that tab's top-left corner; tabAt
// gives -1 off every tab, and the null tab item that follows ends it there. The event is always
// passed on.
bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == TabControlContainer->tabBar() && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QPoint at = mouse->position().toPoint();
        const int index = TabControlContainer->tabBar()->tabAt(at);
        if (TTabItem *tab = tabItem(index)) {
            const QPoint local = at - TabControlContainer->tabBar()->tabRect(index).topLeft();
            TabItemContainerMouseUp(tab, mouse->button(), mouse->modifiers(), local.x(), local.y());
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    if (!closeLists()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

// Closes and deletes the lists from the last tab to the first, so indices stay valid; it stops at
// the first list that refuses, selecting its tab, and those already closed stay gone. With no tabs
// it returns true at once.
bool TMainForm::closeLists()
{
    while (TabControlContainer->count() > 0) {
        TTabItem *tab = tabItem(TabControlContainer->count() - 1);
        if (QWidget *window = tab->TagObject) {
            if (!window->close()) {
                TabControlContainer->setCurrentWidget(tab);
                return false;
            }
            // Before its tab, which holds the window's panel.
            delete window;
        }
        delete tab;
    }
    return true;
}

// Stops its repeating timer first. m_signingIn pauses updateActions, whose timer still fires
// inside the modal dialog's loop. Accepting enables the ribbon, applies the configuration and
// starts sync polling; rejecting quits. ActionEmpresasExecute also calls this directly to sign in
// again after the cache is deleted.
void TMainForm::TimerAfterShowTimer()
{
    TimerAfterShow->stop();
    auto *login = new TFormLogin(this, *m_credentials);
    m_signingIn = true;
    const bool accepted = login->exec() == QDialog::Accepted;
    m_signingIn = false;
    if (accepted) {
        TabControlRibbon->setEnabled(true);
        DataModuleMain->SetMainConfig(this);
        TimerLogin->start();
    } else {
        QCoreApplication::quit();
    }
}

void TMainForm::TimerLoginTimer()
{
    // The backup component's Tag is read as state: 0 while synchronising, 1 when done; any other
    // value hides the label and indicator but keeps polling.
    const int signal = DataModuleMain->FDSQLiteBackup->Tag();
    const bool synchronising = signal == 0;
    LabelSync->setVisible(synchronising);
    if (synchronising) {
        const TDataModuleMain::SyncProgress progress = DataModuleMain->syncProgress();
        // With table X at 250 rows the label ends in "X (250)", after the localised prefix.
        LabelSync->setText(DataModuleMain->qLocalize(QStringLiteral("Sincronizando... "), QString()) + progress.table
                           + QStringLiteral(" (") + QString::number(progress.rows) + QLatin1Char(')'));
    }
    AniIndicator->setVisible(synchronising);
    // Its enabled flag is what ActionListUpdate reads to keep the ribbon disabled during
    // synchronisation.
    AniIndicator->setEnabled(synchronising);
    if (signal == 1) {
        TimerLogin->stop();
        DataModuleMain->SetAnimation(false);
    }
}

// Nothing is updated while the sign-in dialog is open or synchronisation is being polled, so the
// ribbon keeps the state set there.
void TMainForm::updateActions()
{
    if (m_signingIn || TimerLogin->isActive())
        return;
    ActionListUpdate();
    ActionEmpresasUpdate();
}

void TMainForm::ActionListUpdate()
{
    ImagenFondo->setVisible(TabControlContainer->count() == 0);
    TabControlRibbon->setEnabled(!AniIndicator->isEnabled());
    // TabControlContainerChange turned this flag off on every list; within one tick the current
    // list gets it back.
    if (TTabItem *tab = activeTab(); tab && tab->TagObject)
        tab->TagObject->setProperty("bEnabledActions", true);
}

void TMainForm::ActionEmpresasUpdate()
{
    ActionEmpresas->setEnabled(DataModuleMain->bEdit && TFormRegistry::IsRegistered(SettingsWindow));
}

void TMainForm::ActionListExecute()
{
    DataModuleMain->qLoadMask(QString(), true);
}

// One tab per window class, matched through HelpKeyword: asking again only selects it. A new
// window has no parent; its tab owns it through TagObject, and its PanelContainer, when found,
// moves into the tab while the window itself is not shown here.
void TMainForm::InsertFrame(const QString &Name)
{
    for (int i = 0; i < TabControlContainer->count(); ++i) {
        if (tabItem(i)->HelpKeyword == Name) {
            TabControlContainer->setCurrentIndex(i);
            return;
        }
    }
    QWidget *window = TFormRegistry::Create(Name, nullptr);
    window->setWindowFlag(Qt::WindowStaysOnTopHint, false);
    auto *tab = new TTabItem;
    tab->HelpKeyword = Name;
    tab->TagObject = window;
    const int index = TabControlContainer->addTab(tab, window->windowTitle());
    TabControlContainer->setTabImageIndex(index, 1);
    if (auto *panel = window->findChild<QWidget *>(QStringLiteral("PanelContainer")))
        tab->AdoptPanel(panel);
    // A list that closes by itself later (once a running script has unwound) takes its tab along.
    connect(window, &QObject::destroyed, tab, [this, tab] {
        // A tab already handed to TimerTabItemDelete is deleted there, not here.
        if (tab != m_tabToDelete)
            tab->deleteLater();
    });
    TabControlContainer->setCurrentIndex(index);
    DataModuleMain->bLoading = false;
}

// Null for an index out of range, including -1, or for a page that is not a TTabItem.
TTabItem *TMainForm::tabItem(int index) const
{
    return qobject_cast<TTabItem *>(TabControlContainer->widget(index));
}

TTabItem *TMainForm::activeTab() const
{
    return qobject_cast<TTabItem *>(TabControlContainer->currentWidget());
}

// Marks only the current tab and turns every list's bEnabledActions off; ActionListUpdate turns it
// back on for the current one at its next tick.
void TMainForm::TabControlContainerChange()
{
    for (int i = 0; i < TabControlContainer->count(); ++i) {
        TabControlContainer->setTabImageIndex(i, i == TabControlContainer->currentIndex() ? 1 : -1);
        if (QWidget *window = tabItem(i)->TagObject)
            window->setProperty("bEnabledActions", false);
    }
}

// Only a release within the leftmost 20 px closes the tab: X = 12 closes it, X = 25 does nothing.
// The Tag property of 1 makes further clicks wait until TimerTabItemDeleteTimer has deleted this
// tab.
void TMainForm::TabItemContainerMouseUp(TTabItem *Sender, Qt::MouseButton, Qt::KeyboardModifiers, int X, int)
{
    if (X >= CloseAreaWidth || TabControlContainer->property("Tag").toInt() == 1)
        return;
    TabControlContainer->setProperty("Tag", 1);
    // A list that refuses to close (a row of it is being edited) keeps its tab.
    if (Sender->TagObject && !Sender->TagObject->close()) {
        TabControlContainer->setProperty("Tag", 0);
        return;
    }
    // Cleared so that closeLists and the destructor never touch the window that has just closed.
    Sender->TagObject = nullptr;
    if (TabControlContainer->currentIndex() >= 0)
        Sender->Tag = TabControlContainer->currentIndex();
    m_tabToDelete = Sender;
    TimerTabItemDelete->start();
}

void TMainForm::TimerTabItemDeleteTimer()
{
    TimerTabItemDelete->stop();
    // The tab before the one that was current: a kept Tag of 3 selects index 2, and 0 or 1 selects
    // index 0.
    const int index = m_tabToDelete ? qMax(0, m_tabToDelete->Tag - 1) : 0;
    delete m_tabToDelete;
    m_tabToDelete = nullptr;
    // Its Tag is 1 while a tab removal is pending.
    TabControlContainer->setProperty("Tag", 0);
    if (TabControlContainer->count() > 0) {
        TabControlContainer->setCurrentIndex(index);
        TabControlContainer->setTabImageIndex(index, 1);
    }
}

// The report window belongs to this window and takes the action's text as title; BuildForm is
// called by name through the meta-object system, and an error it throws propagates to the caller.
void TMainForm::ShowFormReport(QAction *Sender, const QString &sReport, const QString &sValues)
{
    QWidget *window = TFormRegistry::Create(ReportWindow, this);
    window->setWindowTitle(Sender->text());
    try {
        QMetaObject::invokeMethod(window, "BuildForm", Q_ARG(QString, sReport), Q_ARG(QString, sValues));
    } catch (...) {
        // A parameter row that cannot be built shows its error and no window.
        delete window;
        throw;
    }
    window->show();
}

void TMainForm::showWindow(const QString &className)
{
    TFormRegistry::Create(className, this)->show();
}

void TMainForm::ActionEmpresasExecute()
{
    TFDTable *settings = DataModuleMain->Configuracion;
    // The window opens on the cached row; a pull that outlasts the opening brings it the other devices' settings.
    auto shown = std::make_shared<QPointer<TFormConfiguracion>>();
    DataModuleMain->QueryEntities(QStringLiteral("CONFIGURACION"), settings, {}, this, [shown] {
        if (*shown)
            DataModuleMain->RunReported([shown] { (*shown)->takePulledSettings(); });
    });
    // The configuration row stays in edit state for the whole dialog; Cancel below ends it whether
    // the dialog was saved or not, and also before an error is rethrown.
    settings->Edit();
    bool deleteCache = false;
    try {
        std::unique_ptr<QWidget> window(TFormRegistry::Create(SettingsWindow, this));
        *shown = qobject_cast<TFormConfiguracion *>(window.get());
        // A window that is not a dialog skips the loop and counts as not accepted.
        auto *dialog = qobject_cast<QDialog *>(window.get());
        // Settings the cloud did not take are offered again as the user left them, until saved or cancelled.
        bool accepted = false;
        while (dialog && dialog->exec() == QDialog::Accepted) {
            accepted = true;
            if (saveSettings())
                break;
        }
        // The cache goes on "Aceptar" whether or not the cloud took the settings.
        auto *check = window->findChild<QAbstractButton *>(QStringLiteral("CheckBoxDeleteCache"));
        // The check box counts only after at least one Accept and only if the window has it.
        deleteCache = accepted && check && check->isChecked();
    } catch (...) {
        settings->Cancel();
        throw;
    }
    settings->Cancel();
    // The cache may hold another device's settings, taken while the window was open.
    DataModuleMain->RunReported([settings] { settings->Refresh(); });
    // Deletion waits until every list has closed; then the sign-in is run again directly, and a
    // refused sign-in quits the program.
    if (deleteCache && closeListsForNewCache()) {
        // The local cache is gone even when the cloud's copy could not be deleted: a new sign-in rebuilds it.
        DataModuleMain->RunReported([] { DataModuleMain->DeleteCacheLocalSQL(); });
        TabControlRibbon->setEnabled(false);
        TimerAfterShowTimer();
    }
}

// Checks every list for an open record before closing any, so a refusal at that stage leaves all
// lists open. Otherwise closeLists runs; when a list refuses, its tab is the current one, which
// names it in the message.
bool TMainForm::closeListsForNewCache()
{
    const QString again = QStringLiteral("y vuelva a marcar «Borrar datos en caché» en la configuración.");
    // A list holding a row keeps the cache as it is; the user is told which, once.
    for (int i = 0; i < TabControlContainer->count(); ++i) {
        auto *list = qobject_cast<TQDBFormList *>(tabItem(i)->TagObject);
        if (list && list->recordOpen()) {
            TabControlContainer->setCurrentIndex(i);
            if (list->pFormEdit && list->pFormEdit->isVisible()) {
                list->pFormEdit->raise();
                list->pFormEdit->activateWindow();
            }
            DataModuleMain->ShowMessage(QStringLiteral("Los datos en caché no se han borrado: hay un registro abierto en "
                                                       "«%1». Pulse «Aceptar» o «Cancelar» en su ficha ")
                                                .arg(list->windowTitle())
                                            + again,
                                        TDataModuleMain::mkError);
            return false;
        }
    }
    if (closeLists())
        return true;
    DataModuleMain->ShowMessage(QStringLiteral("Los datos en caché no se han borrado: la lista «%1» no se ha podido "
                                               "cerrar. Ciérrela ")
                                        .arg(TabControlContainer->tabText(TabControlContainer->currentIndex()))
                                    + again,
                                TDataModuleMain::mkError);
    return false;
}

// Writes the configuration row to the cloud and posts it locally only when written. Every failure
// shows a message and returns false, which reopens the settings dialog; an error other than a
// store limit becomes the result's reason with its outcome left as the default.
bool TMainForm::saveSettings()
{
    TFDTable *settings = DataModuleMain->Configuracion;
    CloudWriteResult result;
    try {
        result = DataModuleMain->WriteEntity(settings, QStringLiteral("CONFIGURACION"), QStringLiteral("UPDATE"));
    } catch (const StoreLimitError &error) {
        // Trying again cannot help: the value must change.
        DataModuleMain->ShowMessage(QStringLiteral("No se ha podido guardar la configuración: %1 Corríjalo, o pulse "
                                                   "Cancelar para descartar los cambios.")
                                        .arg(error.message()),
                                    TDataModuleMain::mkError);
        return false;
    } catch (const std::exception &error) {
        result.reason = QString::fromUtf8(error.what());
    }
    if (result.written()) {
        // Posted only after the cloud took it; until then the row stays in edit state.
        settings->Post();
        DataModuleMain->SetMainConfig(this);
        return true;
    }
    QString message;
    if (result.outcome == CloudWriteResult::ChangedElsewhere) {
        // Saving again puts these settings in place of the other device's: the user decides.
        settings->FieldByName(CloudNames::Timestamp)
            ->setAsString(CloudValueConverter::lengthenTimestamp(result.current->value(CloudNames::Timestamp)));
        message = QStringLiteral("Otro dispositivo ha cambiado la configuración mientras usted la editaba, y la suya no se "
                                 "ha guardado. Pulse Aceptar para guardarla en lugar de la del otro dispositivo, o "
                                 "Cancelar para quedarse con la del otro dispositivo.");
    } else if (result.outcome == CloudWriteResult::Unknown) {
        message = QStringLiteral("No se sabe si la configuración se ha guardado (%1). Inténtelo de nuevo: no se guardará "
                                 "dos veces; o pulse Cancelar para descartar los cambios.")
                      .arg(result.reason);
    } else {
        // An empty reason is replaced by a generic phrase so the message never shows empty
        // parentheses.
        const QString failure = result.reason.isEmpty() ? QStringLiteral("la nube no la aceptó") : result.reason;
        message = QStringLiteral("No se ha podido guardar la configuración (%1). Inténtelo de nuevo, o pulse Cancelar "
                                 "para descartar los cambios.")
                      .arg(failure);
    }
    DataModuleMain->ShowMessage(message, TDataModuleMain::mkError);
    return false;
}

// The recipient is the Email field of the active list's QueryMaster, empty when there is no list,
// query or field; subject and body come from the configuration row.
void TMainForm::ActionEmailExecute()
{
    QString recipient;
    if (TTabItem *tab = activeTab(); tab && tab->TagObject) {
        if (auto *query = tab->TagObject->findChild<TDataSet *>(QStringLiteral("QueryMaster"))) {
            if (TField *email = query->FindField(QStringLiteral("Email")))
                recipient = email->AsString();
        }
    }
    TFDTable *settings = DataModuleMain->Configuracion;
    DataModuleMain->SendEmail(recipient, settings->FieldByName(QStringLiteral("EmailAsunto"))->AsString(),
                              settings->FieldByName(QStringLiteral("EmailCuerpo"))->AsString(), QString());
}

void TMainForm::ActionBuzonExecute(const QString &mailbox)
{
    TFDTable *settings = DataModuleMain->Configuracion;
    // The user's name, address and the program's version, the empty ones left out.
    QStringList parts;
    // Each part is trimmed; with Nombre X, an empty Email, software S and version V the subject is
    // "X - S V". Empty software and version trim to nothing and drop out too.
    for (const QString &part : {settings->FieldByName(QStringLiteral("Nombre"))->AsString(),
                                settings->FieldByName(QStringLiteral("Email"))->AsString(),
                                DataModuleMain->sSoftware + QLatin1Char(' ') + DataModuleMain->sVersion}) {
        if (!part.trimmed().isEmpty())
            parts << part.trimmed();
    }
    const QString subject = parts.join(QStringLiteral(" - "));
    DataModuleMain->SendEmail(mailbox, subject, QStringLiteral("<html><body><p>&nbsp;</p></body></html>"), QString());
}

// Both places are checked, but the missing-file message names only the data folder's path; a found
// file that no program opens gets its own message.
void TMainForm::ActionAyudaExecute()
{
    // The guide of the data folder, else the one shipped beside the program.
    QString guide = DataModuleMain->sPath + HelpFile;
    if (!QFileInfo::exists(guide))
        guide = QCoreApplication::applicationDirPath() + QLatin1Char('/') + HelpFile;
    if (!QFileInfo::exists(guide))
        DataModuleMain->ShowMessage(QStringLiteral("No se encuentra la ayuda: falta el archivo %1.")
                                        .arg(QDir::toNativeSeparators(DataModuleMain->sPath + HelpFile)));
    else if (!DataModuleMain->OpenShellFile(guide))
        DataModuleMain->ShowMessage(QStringLiteral("No hay ningún programa que pueda abrir la ayuda (%1). "
                                                   "Instale un visor de documentos PDF.")
                                        .arg(QDir::toNativeSeparators(guide)));
}

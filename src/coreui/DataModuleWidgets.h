#pragma once

#include "DataModuleUi.h"

#include <QPointer>

class QWidget;

// The data module's window side over Qt Widgets (see DataModuleUi): made with the module, it gives it
// its image lists and its idle handler, and does its look, lookup combos, grid layouts and the windows it
// opens. The look's parts are in DataModuleLook.cpp, the combos' in DataModuleLookups.cpp, the grids' in
// DataModuleGridLayouts.cpp and the windows' in DataModuleToolWindows.cpp.
class DataModuleWidgets : public DataModuleUi {
public:
    explicit DataModuleWidgets(TDataModuleMain &module);

    // Makes every data module made from now on get a DataModuleWidgets.
    static void Register();
    static qreal ScreenScale();   // 1 without a screen

    void SetMainConfig(QObject *ParentControl) override;
    void SetBusyCursor(bool busy) override;
    void qBlob2Canvas(TField *Blob, QLabel *Img) override;
    void SetGridLayout(QObject *ParentControl, const QString &sFormName, bool bSave) override;

    void wwComboEditDropDown(QObject *Sender, bool &DoDefault) override;
    void wwComboEditTyping(QObject *Sender) override;
    void ComboEditTyping(QObject *Sender) override;
    void TimerComboEditTimer() override;
    void wwComboEditClosePopup(QObject *Sender) override;
    void wwButtonClick(QObject *Sender) override;

    void qDebugQuery(TDataSet *DS) override;
    void qPreview(const QString &sReportFile, bool bExport, const QString &sExportFile, const QString &sFilter,
                  bool bPreview, int nQueries, const QList<TDataSet *> &pQueries, bool bPrintDialog) override;
    void SendEmail(const QString &sPara, const QString &sAsunto, const QString &sEmail,
                   const QString &sAdjuntos) override;
    bool OpenShellFile(const QString &filename) override;
    QObject *ActiveForm() const override;

private:
    void createImageLists();
    void installIdleHook();

    TDataModuleMain &m_module;
};

// Window look: the main window, set by the application once it exists.
extern QWidget *MainForm;
// The mail editor that SendEmail opened last; null once that window is gone.
extern QPointer<QWidget> FormHTML;

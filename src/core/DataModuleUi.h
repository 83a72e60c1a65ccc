#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

class QLabel;
class QObject;
class TDataModuleMain;
class TDataSet;
class TField;

// The window side of the data module: what its members do on windows (the look, the lookup combos, the
// grid layouts, the windows it opens, the busy cursor, the shell). The widget library implements it and
// registers its maker at start-up; each data module gets its own when it is made, or when the maker is
// registered after it. The members are those of TDataModuleMain of the same names, which hand their calls
// on.
class DataModuleUi {
public:
    using Maker = std::function<std::unique_ptr<DataModuleUi>(TDataModuleMain &module)>;
    using ScreenScaleFunction = qreal (*)();

    // Replaces the maker and the screen scale, and gives DataModuleMain its window side when it has none;
    // an empty maker leaves data modules made from then on without one.
    static void Register(Maker maker, ScreenScaleFunction screenScale);
    // The window side for module from the registered maker; null when none is registered.
    static std::unique_ptr<DataModuleUi> Make(TDataModuleMain &module);
    // The main screen's scale factor from the registered function; 1 without one.
    static qreal GetScreenScale();

    virtual ~DataModuleUi() = default;

    virtual void SetMainConfig(QObject *ParentControl) = 0;
    // The hour-glass cursor on, or every override cursor off.
    virtual void SetBusyCursor(bool busy) = 0;
    virtual void qBlob2Canvas(TField *Blob, QLabel *Img) = 0;
    virtual void SetGridLayout(QObject *ParentControl, const QString &sFormName, bool bSave) = 0;

    virtual void wwComboEditDropDown(QObject *Sender, bool &DoDefault) = 0;
    virtual void wwComboEditTyping(QObject *Sender) = 0;
    virtual void ComboEditTyping(QObject *Sender) = 0;
    virtual void TimerComboEditTimer() = 0;
    virtual void wwComboEditClosePopup(QObject *Sender) = 0;
    virtual void wwButtonClick(QObject *Sender) = 0;

    virtual void qDebugQuery(TDataSet *DS) = 0;
    virtual void qPreview(const QString &sReportFile, bool bExport, const QString &sExportFile, const QString &sFilter,
                          bool bPreview, int nQueries, const QList<TDataSet *> &pQueries, bool bPrintDialog) = 0;
    virtual void SendEmail(const QString &sPara, const QString &sAsunto, const QString &sEmail,
                           const QString &sAdjuntos) = 0;
    virtual bool OpenShellFile(const QString &filename) = 0;
    // The window that has the focus; null when none has.
    virtual QObject *ActiveForm() const = 0;
};

#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QAction;
class QPushButton;
class TClientDataSet;
class TDataSource;
class TwwRecordViewItem;
class TwwRecordViewPanel;

// The report parameter window: one labelled control per parameter line of the report's ".txt" row in
// "INFORMES"; "Ver" opens the report window with the values in the dataset ClientDataSetParams.
class TQFormInforme : public QWidget {
    Q_OBJECT
public:
    explicit TQFormInforme(QWidget *owner = nullptr);
    ~TQFormInforme() override;

    QString sFilter;
    QString sFile;

    TwwRecordViewPanel *wwRecordViewPanel;
    TwwRecordViewItem *wwRecordViewPanelField;
    QPushButton *ButtonOk;
    QPushButton *Button1;
    TClientDataSet *ClientDataSetParams;
    TDataSource *DataSourceParams;
    TDataSource *BindSourceDB;
    QAction *ActionClose;

    // Builds the parameter dataset and the panel's items for report sReport; sDefaultValues (a comma text
    // of Name=Value items) overrides the defaults. Throws when the parameter row cannot be built.
    Q_INVOKABLE void BuildForm(const QString &sReport, const QString &sDefaultValues);
    void ButtonOkClick();
    void Button1Click();
    void ActionCloseExecute();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void addParameter(const QString &line);
};

// The window the main window opened last; nullptr once it is closed.
extern QPointer<TQFormInforme> QFormInforme;

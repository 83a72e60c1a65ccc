#pragma once

#include "UnitFrameList.h"

class DataSetFieldTotal;
class QTimer;

// The journal list ("Mi diario contable"): its footer shows the total of "Importe" over the rows in view,
// green above zero and red otherwise, and an accepted new entry with "Crear otro apunte" ticked is
// followed by the next new entry 100 ms later.
class TQDBFormListDiario : public TQDBFormList {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TQDBFormListDiario(QWidget *AOwner = nullptr);

    QTimer *TimerInsert;

    void FormCreate(QObject *Sender) override;
    bool qApplyUpdates() override;
    void TimerAfterCreateTimer(QObject *Sender) override;
    // The filter handlers: the framework's, then the footer, which follows the rows in view.
    void SpeedButtonFiltrarClick(QObject *Sender) override;
    void ButtonFilterOkClick(QObject *Sender) override;
    void EditValueKeyDown(QObject *Sender, int &Key, QChar &KeyChar, Qt::KeyboardModifiers Shift) override;
    void ButtonFilterCancelClick(QObject *Sender) override;

    // Writes the total of "Importe" into the grid's footer, once the footer is on.
    Q_INVOKABLE void qUpdateFooter();
    virtual void TimerInsertTimer(QObject *Sender);
    virtual void QueryMasterAfterOpen(TDataSet *DataSet);
    virtual void QueryMasterAfterPost(TDataSet *DataSet);
    virtual void QueryMasterAfterDelete(TDataSet *DataSet);

private:
    // The master query's total of "Importe", kept up to date row by row.
    DataSetFieldTotal *m_total;
};

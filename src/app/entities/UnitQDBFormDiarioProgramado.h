#pragma once

#include "UnitQDBFormDiario.h"

// The record window of a scheduled entry: the journal entry's controls under its periodicity, start date
// and next date (the journal's date, relabelled). It never offers "Crear otro apunte".
class TQDBFormDiarioProgramado : public TQDBFormDiario {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TQDBFormDiarioProgramado(QWidget *AOwner = nullptr);

    TLabel *LabelPeriodicidad;
    TwwComboEdit *wwComboEditPeriodicidad;
    TLabel *LabelInicio;
    TwwCalendarEdit *wwCalendarEditInicio;

    void FormCreate(QObject *Sender) override;
    void FormShow(QObject *Sender) override;
};

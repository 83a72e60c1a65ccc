#pragma once

#include "UnitQDBFormListDiario.h"

// The scheduled entries ("Ingresos y gastos periódicos"): the journal list over "DIARIOPROGRAMADO", with
// the periodicity first. Its opening runs the journal's, then turns the window to the scheduled entries
// with a record window of their own; it never repeats an insert.
class TQDBFormListDiarioProgramado : public TQDBFormListDiario {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TQDBFormListDiarioProgramado(QWidget *AOwner = nullptr);

    void FormCreate(QObject *Sender) override;
};

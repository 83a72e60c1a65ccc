#pragma once

#include "UnitFrameList.h"

// The usual concepts ("Conceptos habituales"); their type column reads "Ingreso" in green for "+" and
// "Gasto" in red for "-".
class TQDBFormListConceptos : public TQDBFormList {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TQDBFormListConceptos(QWidget *AOwner = nullptr);

    void FormCreate(QObject *Sender) override;
    void wwDataGridCustomDrawCell(QObject *Sender, TwwCustomDrawCellAttributes &CellAttributes);
};

#pragma once

#include "UnitFrameList.h"

// The counterparties ("Comercios, proveedores y otros remitentes").
class TQDBFormListRemitentes : public TQDBFormList {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TQDBFormListRemitentes(QWidget *AOwner = nullptr);

    void FormCreate(QObject *Sender) override;
};

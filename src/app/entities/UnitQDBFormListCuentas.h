/*
 * Declares the accounts list window; its invokable constructor lets it be created by class name.
 */
#pragma once

#include "UnitFrameList.h"

// The accounts ("Cuentas").
class TQDBFormListCuentas : public TQDBFormList {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TQDBFormListCuentas(QWidget *AOwner = nullptr);

    void FormCreate(QObject *Sender) override;
};

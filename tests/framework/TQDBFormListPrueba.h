#pragma once

#include "UnitFrameList.h"

// A list window as the entity windows make them, over the accounts table.
class TQDBFormListPrueba : public TQDBFormList {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TQDBFormListPrueba(QWidget *AOwner = nullptr);

    void FormCreate(QObject *Sender) override;
};

#pragma once

#include "TKeyDownSource.h"

#include <QDateEdit>

// A date edit with a calendar pop-up, showing dd/MM/yyyy.
class TDateEdit : public QDateEdit, public TKeyDownSource {
    Q_OBJECT
public:
    explicit TDateEdit(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

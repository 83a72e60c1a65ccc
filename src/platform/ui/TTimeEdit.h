/*
 * Combines a Qt time edit with TKeyDownSource so that its key presses go through keyDown.
 */
#pragma once

#include "TKeyDownSource.h"

#include <QTimeEdit>

// A time edit showing hh:mm.
class TTimeEdit : public QTimeEdit, public TKeyDownSource {
    Q_OBJECT
public:
    explicit TTimeEdit(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

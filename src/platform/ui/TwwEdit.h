#pragma once

#include "TwwCustomEdit.h"

// The plain data edit.
class TwwEdit : public TwwCustomEdit {
    Q_OBJECT
public:
    explicit TwwEdit(QWidget *parent = nullptr) : TwwCustomEdit(parent) {}
};

#pragma once

#include "TDataSource.h"

#include <functional>

// A data source that controls and other windows bind to by name, with a data-change handler of its own
// that can be handed from one bind source to another.
class TBindSourceDB : public TDataSource {
    Q_OBJECT
public:
    explicit TBindSourceDB(QObject *parent = nullptr);

    // Runs at every data change the source forwards; Field is nullptr for the whole record.
    std::function<void(QObject *Sender, TField *Field)> OnDataChange;
};

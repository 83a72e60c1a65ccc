#pragma once

#include "UnitDataModuleMain.h"

// The data module's messages as message boxes on the main thread, whichever thread asks, over the window
// the user is working in (the main window when none is active).
class UserMessages {
public:
    static int Show(const QString &text, TDataModuleMain::MessageKind kind);
};

#pragma once

#include <QString>

// Answers the next modal file dialog as a user would: types path into its name box and accepts it, or
// cancels the dialog when path is empty.
class FileDialogAnswer {
public:
    static void next(const QString &path);
};

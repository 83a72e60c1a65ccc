#pragma once

#include <QApplication>
#include <QWidget>

// The first shown top-level window of class T; nullptr when none is shown.
template <typename T>
T *ShownWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<T *>(widget); window && window->isVisible())
            return window;
    }
    return nullptr;
}

/*
 * Keeps one ApplicationWindows in a function-local static: Install replaces the one held (a null
 * pointer clears it), and Installed hands it out or throws std::logic_error while none is held.
 */
#include "ApplicationWindows.h"

#include <stdexcept>

namespace {
std::unique_ptr<ApplicationWindows> &installed()
{
    static std::unique_ptr<ApplicationWindows> windows;
    return windows;
}
}

void ApplicationWindows::Install(std::unique_ptr<ApplicationWindows> windows)
{
    installed() = std::move(windows);
}

ApplicationWindows &ApplicationWindows::Installed()
{
    if (!installed())
        throw std::logic_error("La aplicación no ha registrado sus ventanas");
    return *installed();
}

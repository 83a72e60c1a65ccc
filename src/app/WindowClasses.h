#pragma once

// Registers the application's window classes that are created by class name (TFormRegistry), and
// installs the windows the data module opens (ApplicationWindows).
void RegisterWindowClasses();

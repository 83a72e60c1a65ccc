#pragma once

// Registers the application's window classes that are created by class name (TFormRegistry): the
// windows that the data module and the main window open.
void RegisterWindowClasses();

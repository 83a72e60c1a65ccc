#pragma once

#include <QStringList>

// Whether the browser engine behind the HTML windows can start in this program. Run as root with its
// sandbox on, the engine ends the whole program without a word when it first shows a page; the windows
// that show pages ask here first and refuse to open instead, with a message that says why.
class BrowserEngine {
public:
    // Empty when the engine can start; else why it cannot, for the user.
    static QString StartProblem();
    // Throws std::runtime_error with StartProblem when the engine cannot start.
    static void EnsureCanStart();
    // The engine refuses to run as root unless its sandbox is switched off: through the environment
    // variable QTWEBENGINE_DISABLE_SANDBOX (any value but empty or "0") or the switch --no-sandbox among
    // the program's arguments or in QTWEBENGINE_CHROMIUM_FLAGS.
    static bool RefusesToStart(bool root, const QByteArray &disableSandbox, const QByteArray &chromiumFlags,
                               const QStringList &arguments);
};

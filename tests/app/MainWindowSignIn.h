#pragma once

#include <QString>

class TMainForm;

// Signs in as a user does: shows the main window and answers the sign-in window it opens.
class MainWindowSignIn {
public:
    // True once the synchronisation display has started (the sign-in was accepted).
    static bool signIn(TMainForm &form, const QString &user, const QString &pass);
    // Creates the account in the sign-in window, as if the code mailed to the user had been typed.
    static bool createAccount(TMainForm &form, const QString &user, const QString &pass);
};

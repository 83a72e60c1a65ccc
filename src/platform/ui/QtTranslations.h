#pragma once

class QLocale;

// Qt's own texts (standard buttons, file and print dialogs, edit menus, the browser engine's menus) in the
// given language, from the translation catalogues installed with Qt; in Spanish also the few texts those
// catalogues lack (QtTranslationGaps).
class QtTranslations {
public:
    // True when at least one catalogue was found and installed in the running application.
    static bool install(const QLocale &locale);
};

/*
 * Installs Qt's own translation catalogues for a locale into the running application, and in
 * Spanish adds the translator for the texts they lack.
 */
#include "QtTranslations.h"

#include "QtTranslationGaps.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool QtTranslations::install(const QLocale &locale)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    bool installed = false;
    // "qt" gathers the catalogues of the Qt modules; the browser engine has one of its own.
    for (const QString &catalogue : {QStringLiteral("qt"), QStringLiteral("qtwebengine")}) {
        // Parented to the application so an installed translator lives as long as it; one that
        // fails to load or install is deleted at once.
        auto *translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(locale, catalogue, QStringLiteral("_"), folder)
            && QCoreApplication::installTranslator(translator))
            installed = true;
        else
            delete translator;
    }
    // Installed last, so Qt asks it first; it is added whatever the catalogues did and does not
    // count toward the result.
    if (locale.language() == QLocale::Spanish)
        QCoreApplication::installTranslator(new QtTranslationGaps(QCoreApplication::instance()));
    return installed;
}

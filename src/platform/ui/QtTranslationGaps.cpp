/*
 * Answers Qt's lookups from a fixed table keyed by context and source text joined by "|";
 * disambiguation and plural count are ignored, and an unknown pair yields an empty string, which
 * Qt treats as no translation.
 */
#include "QtTranslationGaps.h"

#include <QHash>

QString QtTranslationGaps::translate(const char *context, const char *sourceText, const char *, int) const
{
    // Built once, on the first lookup.
    static const QHash<QByteArray, QString> spanish = {
        {"QAbstractFileIconProvider|Folder", QStringLiteral("Carpeta")},
        {"QAbstractFileIconProvider|Drive", QStringLiteral("Unidad")},
        {"QPrintSettingsOutput|Pages", QStringLiteral("Páginas")},
        {"QPrintSettingsOutput|Double Sided Printing", QStringLiteral("Impresión a doble cara")},
        {"QPrintSettingsOutput|Off", QStringLiteral("No")},
        {"QPrintSettingsOutput|Long side binding", QStringLiteral("Encuadernación por el lado largo")},
        {"QPrintSettingsOutput|Short side binding", QStringLiteral("Encuadernación por el lado corto")},
        {"QPrintSettingsOutput|Specify pages or ranges separated by commas. Ranges are specified by two numbers "
         "separated by a hyphen. E.g: 3,5-7,9 prints pages 3, 5, 6, 7 and 9.",
         QStringLiteral("Indique páginas o intervalos separados por comas; un intervalo son dos números unidos por un "
                        "guion. Por ejemplo, 3,5-7,9 imprime las páginas 3, 5, 6, 7 y 9.")}};
    // For context "QPrintSettingsOutput" and text "Pages" the key is "QPrintSettingsOutput|Pages",
    // which gives "Páginas".
    return spanish.value(QByteArray(context) + '|' + sourceText);
}

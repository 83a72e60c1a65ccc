#pragma once

#include "ScriptValue.h"

// Delphi-style text formatting for the standard routines. Decimal separator '.', thousands ',',
// date separator '/', time separator ':'; day and month names from the default QLocale.
class ScriptFormatting {
public:
    // Format: %s %d %u %x %f %n %e %g %m %% with optional "-", width and ".precision".
    static QString format(const QString &pattern, const QList<ScriptValue> &args);
    // FormatFloat: 0 # . , placeholders, "quoted" or 'quoted' literals, up to three sections
    // (positive;negative;zero).
    static QString formatFloat(const QString &pattern, double value);
    // FormatDateTime: d dd ddd dddd m mm mmm mmmm yy yyyy h hh n nn s ss z zzz am/pm c / : and quoted text;
    // m right after an hour means minutes.
    static QString formatDateTime(const QString &pattern, double dateValue);
    // value with exactly decimals digits after the point, half away from zero, on 15 significant digits.
    static QString fixed(double value, int decimals);

private:
    static QString groupThousands(const QString &digits);
};

#pragma once

#include "ScriptValue.h"

// Delphi-style text formatting for the standard routines. Format and FormatFloat write the decimal and
// thousands separators of the settings (the host's, as the dialect takes the locale's); date separator '/',
// time separator ':'; day and month names from the default QLocale.
class ScriptFormatting {
public:
    struct Settings {
        QChar decimalSeparator = QLatin1Char('.');
        QChar thousandSeparator = QLatin1Char(',');
    };

    // Format: %s %d %u %x %f %n %e %g %m %% with an optional "index:", "-", width and ".precision"; index, width
    // and precision may be "*", taken from the next argument. After "index:" the arguments go on from index.
    static QString format(const QString &pattern, const QList<ScriptValue> &args, const Settings &settings);
    // FloatToStr: 15 significant digits, the exponent as "E", the settings' decimal separator.
    static QString floatText(double value, const Settings &settings);
    // FormatFloat: 0 # . , placeholders, "quoted" or 'quoted' literals, up to three sections
    // (positive;negative;zero). A pattern without required digits writes nothing for zero ('#.##').
    static QString formatFloat(const QString &pattern, double value, const Settings &settings);
    // FormatDateTime: d dd ddd dddd m mm mmm mmmm yy yyyy h hh n nn s ss z zzz am/pm c / : and quoted text;
    // m right after an hour means minutes.
    static QString formatDateTime(const QString &pattern, double dateValue);
    // value with exactly decimals digits after the point, half away from zero, on 15 significant digits.
    static QString fixed(double value, int decimals);

private:
    static QString groupThousands(const QString &digits, QChar separator);
    // A fixed text ("-1234.50") with the settings' decimal separator.
    static QString localized(const QString &fixedText, const Settings &settings);
};

#pragma once

class ScriptRegistry;

// Date and time routines of the Pascal dialect (SysUtils and DateUtils): Now, EncodeDate, DecodeDate,
// FormatDateTime, IncMonth, DaysBetween, StartOfTheMonth and the like. Date-times are day counts from
// 1899-12-30 whose fraction is the time of day.
class ScriptDateFunctions {
public:
    static void install(ScriptRegistry &registry);
};

#pragma once

#include <QtGlobal>

class TFDQuery;

// Opens a query whose SQL text came with outside data (a lookup of a field definition or of a report's
// parameters): the text must only read (ReadOnlySqlCheck), it runs restricted (RestrictedSqlScope), and
// it is interrupted once it has run for longer than the time limit.
class ReadOnlyQuery {
public:
    static constexpr qint64 DefaultTimeLimitMsecs = 10000;

    // Closes and opens the query; throws DataError for a text that does not only read, for one that ran
    // out of time, and for the database's own errors.
    static void open(TFDQuery *query, qint64 timeLimitMsecs = DefaultTimeLimitMsecs);
};

#pragma once

#include <QString>

// While one lives on a thread, every table (or view) that SQL prepared on this thread for a connection
// writes, in its rows or in its definition, is noted on that connection as edited locally
// (TFDConnection::LocallyEditedTables): the connection's owner did not make that change through its own
// write path. An inner Exempt scope stops the noting for its length. Writes made by a trigger are noted
// whatever the scope. Statements are noted when they are prepared, whether they then run or not.
class LocalEditScope {
public:
    enum Mode { Noted, Exempt };

    explicit LocalEditScope(Mode mode = Noted);
    ~LocalEditScope();
    LocalEditScope(const LocalEditScope &) = delete;
    LocalEditScope &operator=(const LocalEditScope &) = delete;

    // For the connection's authorizer: the name of the table or view of the main database that the
    // action asked about writes and that is to be noted now; empty when nothing is to be noted.
    static QString notedName(int action, const char *first, const char *second, const char *database,
                             const char *trigger);
    // The table or view an authorizer action writes rows or the definition of; null for other actions.
    static const char *writtenName(int action, const char *first, const char *second);

private:
    Mode m_mode;
    LocalEditScope *m_outer;
};

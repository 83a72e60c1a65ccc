/*
 * Turns SQLite's English error text into Spanish. Known texts are compiled once into anchored
 * regular expressions whose captures carry names and numbers into the Spanish sentence, and the
 * first one in list order that matches the whole text wins. A text that matches none gets a
 * generic sentence chosen by its primary result code. The English text follows in «» unless it is
 * empty or is only SQLite's own generic wording for that code.
 */
#include "SqliteMessage.h"

#include <QList>
#include <QRegularExpression>

#include <sqlite3.h>

namespace {

// One known SQLite message: the pattern that matches its English text and the Spanish sentence
// that replaces it.
struct Known {
    QRegularExpression english;   // SQLite's text, its names and numbers captured
    QString spanish;              // with %1, %2... for what was captured
};

const QList<Known> &knownTexts()
{
    // Built on the first call; C++ initializes the static once even when first calls run at the
    // same time.
    static const QList<Known> known = [] {
        // SQLite's words, "%s" for a name and "%d" for a number.
        const std::pair<const char *, const char *> texts[] = {
            {"no such table: %s", "No existe la tabla %1"},
            {"no such column: %s", "No existe la columna %1"},
            {"no such function: %s", "No existe la función %1"},
            {"no such index: %s", "No existe el índice %1"},
            {"no such view: %s", "No existe la vista %1"},
            {"no such collation sequence: %s", "No existe la ordenación %1"},
            {"not authorized to use function: %s", "No está permitido usar la función %1"},
            {"not authorized", "La consulta hace algo que no está permitido"},
            {"near \"%s\": syntax error", "Error de sintaxis cerca de «%1»"},
            {"incomplete input", "La sentencia SQL está incompleta"},
            {"unrecognized token: \"%s\"", "Símbolo no reconocido: «%1»"},
            {"string or blob too big", "El texto o el dato es demasiado grande"},
            {"interrupted", "La consulta se ha interrumpido"},
            {"query aborted", "La consulta se ha cancelado"},
            {"wrong number of arguments to function %s()", "Número de argumentos incorrecto para la función %1()"},
            {"too many arguments on function %s", "Demasiados argumentos para la función %1"},
            {"ambiguous column name: %s", "El nombre de columna %1 es ambiguo"},
            {"misuse of aggregate function %s()", "Uso incorrecto de la función de agregado %1()"},
            {"misuse of aggregate: %s()", "Uso incorrecto de la función de agregado %1()"},
            {"table %s has no column named %s", "La tabla %1 no tiene la columna %2"},
            {"table %s already exists", "La tabla %1 ya existe"},
            {"UNIQUE constraint failed: %s", "Ya existe un registro con el mismo valor en %1"},
            {"NOT NULL constraint failed: %s", "%1 no puede quedar vacío"},
            {"CHECK constraint failed: %s", "No se cumple la condición %1"},
            {"out of memory", "No queda memoria"},
            {"database is locked", "La base de datos está bloqueada"},
            {"too many SQL variables", "La consulta tiene demasiados parámetros"},
            {"Expression tree is too large (maximum depth %d)", "La expresión tiene demasiados niveles (como mucho %1)"},
            {"parser stack overflow", "La sentencia SQL tiene demasiados niveles"},
            {"too many terms in compound SELECT", "El SELECT compuesto une demasiadas consultas"},
            {"too many columns in result set", "La consulta tiene demasiadas columnas"},
            {"statement too long", "La sentencia SQL es demasiado larga"},
            {"LIKE or GLOB pattern too complex", "El patrón de LIKE o GLOB es demasiado largo"},
            {"%d values for %d columns", "%1 valores para %2 columnas"},
            {"sub-select returns %d columns - expected 1", "La subconsulta devuelve %1 columnas en lugar de una"},
            {"SELECTs to the left and right of %s do not have the same number of result columns",
             "Las consultas a ambos lados de %1 no tienen el mismo número de columnas"},
            {"%s ORDER BY term out of range - should be between %d and %d",
             "El término %1 de ORDER BY está fuera de rango: debe estar entre %2 y %3"},
            {"integer overflow", "El número entero es demasiado grande"},
            {"no tables specified", "No se ha indicado ninguna tabla"},
            {"row value misused", "Uso incorrecto de un valor de fila"},
            {"malformed JSON", "El JSON está mal formado"},
            {"cannot start a transaction within a transaction", "No se puede empezar una transacción dentro de otra"},
            {"cannot commit - no transaction is active", "No hay ninguna transacción activa que confirmar"},
            {"cannot rollback - no transaction is active", "No hay ninguna transacción activa que deshacer"},
            {"attempt to write a readonly database", "La base de datos es de solo lectura"},
            {"datatype mismatch", "Tipo de dato incompatible"},
            {"file is not a database", "El archivo no es una base de datos"},
            {"unable to open database file", "No se puede abrir el archivo de la base de datos"},
            {"database disk image is malformed", "La base de datos está dañada"},
        };
        QList<Known> list;
        for (const auto &[english, spanish] : texts) {
            // Escaping turns each '%' into "\%", so "\%s" becomes a greedy group matching any
            // non-empty text and "\%d" one matching an integer that may be negative. Example: "no
            // such table: main.t1" captures "main.t1" and gives "No existe la tabla main.t1".
            QString pattern = QRegularExpression::escape(QString::fromUtf8(english));
            pattern.replace(QStringLiteral("\\%s"), QStringLiteral("(.+)")).replace(QStringLiteral("\\%d"), QStringLiteral("(-?\\d+)"));
            // Anchored, so a pattern must match the whole message: "not authorized" does not match
            // "not authorized to use function: x".
            list.append({QRegularExpression(QRegularExpression::anchoredPattern(pattern)), QString::fromUtf8(spanish)});
        }
        return list;
    }();
    return known;
}

// A sentence for each primary result code, for texts not known above.
QString codeSentence(int resultCode)
{
    // Extended codes keep the primary code in the low byte: SQLITE_CONSTRAINT_UNIQUE (2067) gives
    // 19, which is SQLITE_CONSTRAINT.
    switch (resultCode & 0xFF) {
    case SQLITE_INTERNAL: return QStringLiteral("Error interno de la base de datos");
    case SQLITE_PERM: return QStringLiteral("Permiso denegado por la base de datos");
    case SQLITE_ABORT: return QStringLiteral("La operación de la base de datos se ha cancelado");
    case SQLITE_BUSY: return QStringLiteral("La base de datos está ocupada");
    case SQLITE_LOCKED: return QStringLiteral("La tabla está bloqueada");
    case SQLITE_NOMEM: return QStringLiteral("No queda memoria");
    case SQLITE_READONLY: return QStringLiteral("La base de datos es de solo lectura");
    case SQLITE_INTERRUPT: return QStringLiteral("La consulta se ha interrumpido");
    case SQLITE_IOERR: return QStringLiteral("Error de lectura o escritura de la base de datos");
    case SQLITE_CORRUPT: return QStringLiteral("La base de datos está dañada");
    case SQLITE_FULL: return QStringLiteral("El disco está lleno");
    case SQLITE_CANTOPEN: return QStringLiteral("No se puede abrir la base de datos");
    case SQLITE_SCHEMA: return QStringLiteral("La estructura de la base de datos ha cambiado");
    case SQLITE_TOOBIG: return QStringLiteral("El texto o el dato es demasiado grande");
    case SQLITE_CONSTRAINT: return QStringLiteral("No se cumple una restricción de la tabla");
    case SQLITE_MISMATCH: return QStringLiteral("Tipo de dato incompatible");
    case SQLITE_MISUSE: return QStringLiteral("Uso incorrecto de la base de datos");
    case SQLITE_AUTH: return QStringLiteral("La consulta hace algo que no está permitido");
    case SQLITE_RANGE: return QStringLiteral("Parámetro de la consulta fuera de rango");
    case SQLITE_NOTADB: return QStringLiteral("El archivo no es una base de datos");
    // SQLITE_ERROR and every code not listed share this plain sentence.
    default: return QStringLiteral("Error de la base de datos");
    }
}

} // namespace

QString SqliteMessage::of(sqlite3 *db)
{
    // Reads the connection's latest code and message, so it must run before anything else on the
    // connection replaces them; the extended code is passed on, and codeSentence masks it.
    return spanish(sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)));
}

QString SqliteMessage::spanish(int resultCode, const QString &sqliteText)
{
    for (const Known &known : knownTexts()) {
        const QRegularExpressionMatch match = known.english.match(sqliteText);
        if (!match.hasMatch())
            continue;
        // Filled in at once: a name may hold "%1" itself.
        const QStringList names = match.capturedTexts().mid(1);
        // Captures fill %1, %2 and %3 in order, and three occur only for the ORDER BY text: "1st
        // ORDER BY term out of range - should be between 1 and 2" gives "El término 1st de ORDER
        // BY está fuera de rango: debe estar entre 1 y 2".
        switch (names.size()) {
        case 0: return known.spanish;
        case 1: return known.spanish.arg(names[0]);
        case 2: return known.spanish.arg(names[0], names[1]);
        default: return known.spanish.arg(names[0], names[1], names[2]);
        }
    }
    const QString sentence = codeSentence(resultCode);
    // The English is added only when it says more than the code does: text "xyz" with SQLITE_ERROR
    // gives "Error de la base de datos: «xyz»", while an empty text gives the sentence alone.
    if (sqliteText.isEmpty() || sqliteText == QString::fromUtf8(sqlite3_errstr(resultCode)))
        return sentence;
    return QStringLiteral("%1: «%2»").arg(sentence, sqliteText);
}

/*
 * Checks the script engine's Spanish texts in two ways: it scans the engine's source files for
 * translated and untranslated messages, and it runs failing scripts to read what the user sees.
 * The sources come from FONDALIA_SOURCE_DIR. One scan sends each ScriptMessages::tr text to the
 * installed ScriptMessagesSpanish translator under the "ScriptEngine" context and compares its %n
 * placeholders. The other looks for literals passed straight to error-raising calls. The
 * data-driven test compiles and runs each script through the fixture's RunReported and compares
 * the last reported message.
 */
#include "DataModuleFixture.h"
#include "DataModuleWidgets.h"
#include "ScriptMessagesSpanish.h"
#include "TQScript.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString engineSourceDir()
{
    // With the variable unset this is a path under the filesystem root that usually holds no
    // sources; the test that needs over 100 texts then fails and prints this path.
    return qEnvironmentVariable("FONDALIA_SOURCE_DIR") + QStringLiteral("/src/platform/script");
}

// The engine's sources, file name -> text.
QList<std::pair<QString, QString>> engineSources()
{
    QList<std::pair<QString, QString>> sources;
    const QDir dir(engineSourceDir());
    // Files are read in name order; one that cannot be opened is left out without a report.
    for (const QString &name : dir.entryList({QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            sources.append({name, QString::fromUtf8(file.readAll())});
    }
    return sources;
}

QStringList placeholders(const QString &text)
{
    QStringList found;
    // "%2 de %1 y %1" gives the sorted, deduplicated list ["1", "2"], so two texts match when they
    // use the same arguments in any order or number of times.
    for (const QRegularExpressionMatch &match : QRegularExpression(QStringLiteral("%(\\d+)")).globalMatch(text))
        found << match.captured(1);
    found.sort();
    found.removeDuplicates();
    return found;
}

} // namespace

// The script engine's messages in Spanish: every text the engine can show has a Spanish translation with the
// same arguments, and scripts that fail tell the user why in Spanish where the English text would stand.
class TestScriptMessages : public QObject {
    Q_OBJECT
    QTemporaryDir m_data;
    std::unique_ptr<DataModuleFixture> m_fixture;
    ScriptMessagesSpanish m_spanish;

private slots:
    void initTestCase()
    {
        DataModuleWidgets::Register();
        m_fixture = std::make_unique<DataModuleFixture>(m_data.path());
        QCoreApplication::installTranslator(&m_spanish);
    }

    void everyEngineTextHasSpanish()
    {
        const QRegularExpression call(QStringLiteral("ScriptMessages::tr\\("));
        // Unlike call, this matches only when the whole argument is one string literal, with
        // escaped characters allowed inside it; the captured text keeps the escapes as written.
        const QRegularExpression text(QStringLiteral("ScriptMessages::tr\\(\\s*\"((?:[^\"\\\\]|\\\\.)*)\"\\s*\\)"));
        QStringList problems;
        int texts = 0;
        for (const auto &[name, source] : engineSources()) {
            // A text the scan cannot read (built at run time, split over lines) is never found by a translator either.
            if (source.count(call) != source.count(text))
                problems << QStringLiteral("%1: a translated text that is not one plain string").arg(name);
            for (const QRegularExpressionMatch &match : text.globalMatch(source)) {
                ++texts;
                const QString english = match.captured(1);
                // translate returns an empty string when the catalogue has no entry, which is
                // reported as a missing translation.
                const QString spanish = m_spanish.translate("ScriptEngine", english.toUtf8().constData());
                if (spanish.isEmpty())
                    problems << QStringLiteral("%1: no Spanish for \"%2\"").arg(name, english);
                else if (placeholders(spanish) != placeholders(english))
                    problems << QStringLiteral("%1: \"%2\" and \"%3\" take different arguments").arg(name, english, spanish);
            }
        }
        // Needing over 100 texts keeps a scan that found no sources from passing.
        QVERIFY2(texts > 100, qPrintable(engineSourceDir()));
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    // A message raised as a literal bypasses the translator; only the Spanish stop message and exception class
    // names may be.
    void engineRaisesNoPlainText()
    {
        const QRegularExpression raised(QStringLiteral(
            "\\b(?:ScriptRuntimeError|ScriptCompileError|fail|failExpected)\\((?:[^;()]*,\\s*)?QStringLiteral\\(\"([^\"]*)\"\\)"));
        const QRegularExpression words(QStringLiteral("[A-Za-z]"));
        const QRegularExpression className(QStringLiteral("^E[A-Z][A-Za-z]*$"));
        QStringList plain;
        for (const auto &[name, source] : engineSources()) {
            for (const QRegularExpressionMatch &match : raised.globalMatch(source)) {
                const QString literal = match.captured(1);
                // Literals with no letter pass, as do names like EDivByZero (E, a capital, then
                // letters) and the Spanish stop message.
                if (literal.contains(words) && !literal.contains(className) && literal != QLatin1String("Script detenido"))
                    plain << QStringLiteral("%1: \"%2\"").arg(name, literal);
            }
        }
        QVERIFY2(plain.isEmpty(), qPrintable(plain.join(QLatin1Char('\n'))));
    }

    // What the list window shows when its script fails, as the data module reports it.
    void scriptErrorsReadInSpanish_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("routine");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Pascal, unknown identifier")
            << "procedure Calcular(Texto: String);\nbegin\n  Texto := Texto + Total;\nend;\n\nbegin\nend." << QString()
            << "Línea 3, columna 20: Identificador desconocido: 'Total'";
        QTest::newRow("Pascal, missing then")
            << "begin\n  if 1 > 0\n    ShowMessage('x');\nend." << QString()
            << "Línea 3, columna 5: Se esperaba 'then', pero se encontró 'ShowMessage'";
        QTest::newRow("Pascal, division by zero")
            << "procedure Repartir(Texto: String);\nvar Total, Cuantos: Integer;\nbegin\n  Total := 10;\n  Cuantos := 0;\n"
               "  Total := Total div Cuantos;\nend;\n\nbegin\nend."
            << "Repartir" << "División por cero (rutina Repartir, línea 6)";
        QTest::newRow("Pascal, text that is no number")
            << "procedure Leer(Texto: String);\nvar n: Integer;\nbegin\n  n := StrToInt(Texto);\nend;\n\nbegin\nend."
            << "Leer" << "'doce' no es un número entero válido (rutina Leer, línea 4)";
        QTest::newRow("Basic, unterminated string")
            << "Dim s\ns = \"hola\nPrint s" << QString() << "Línea 2, columna 5: Texto entre comillas sin cerrar";
        QTest::newRow("Basic, wrong argument count")
            << "Function Doble(x)\n  Doble = x * 2\nEnd Function\n\nSub Probar\n  Dim a\n  a = Doble(1, 2)\nEnd Sub"
            << QString() << "Línea 7, columna 7: Sobran parámetros en la llamada a 'Doble'";
        QTest::newRow("Basic, index out of range")
            << "Sub Llenar(Texto)\n  Dim a(2)\n  a(5) = 1\nEnd Sub" << "Llenar"
            << "El índice 5 está fuera de los límites de la matriz (0..2) (rutina Llenar, línea 3)";
    }
    void scriptErrorsReadInSpanish()
    {
        QFETCH(QString, source);
        QFETCH(QString, routine);
        QFETCH(QString, shown);
        // The fixture is shared by all rows, so its messages pile up; only the one message this
        // row adds is checked.
        const qsizetype before = m_fixture->messages().size();
        TQScript script;
        // RunReported returns false when the work failed and reports one message through the data
        // module.
        const bool ran = (*m_fixture)->RunReported([&] {
            script.CompileScript(source);
            if (!routine.isEmpty())
                script.ExecScript(routine, QStringLiteral("doce"));
        });
        QVERIFY(!ran);
        QCOMPARE(m_fixture->messages().size(), before + 1);
        QCOMPARE(m_fixture->messages().last(), shown);
    }
};

QTEST_MAIN(TestScriptMessages)
#include "tst_scriptmessages.moc"

#pragma once

#include <QByteArrayView>
#include <QList>

// The parsers of input that another device or a hostile party can store, each behind an entry point that
// takes raw bytes: the cloud store's JSON answers, the list filter, INI files, zip archives, scripts (parsed,
// and run) and report templates. libFuzzer drives them (the fuzz_<name> programs) and tst_fuzzreplay replays
// the stored inputs through the same entry points. An entry returns for every input, accepted or refused
// with the parser's own error; anything else (a crash, a sanitizer's report, another exception) is a finding.
class FuzzTargets {
public:
    using Entry = void (*)(QByteArrayView input);
    struct Target {
        const char *name;
        Entry entry;
    };

    static const QList<Target> &all();
    // Null for an unknown name.
    static Entry find(QByteArrayView name);

private:
    static void entityJson(QByteArrayView input);
    static void filter(QByteArrayView input);
    static void ini(QByteArrayView input);
    static void zip(QByteArrayView input);
    static void scriptParse(QByteArrayView input);
    static void scriptRun(QByteArrayView input);
    static void reportTemplate(QByteArrayView input);
};

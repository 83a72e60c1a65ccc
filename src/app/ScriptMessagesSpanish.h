#pragma once

#include <QTranslator>

// Spanish for the script engine's messages (the "ScriptEngine" context): compile and run-time errors that
// list scripts and report templates show to the user. Installed by the application beside Qt's catalogues.
class ScriptMessagesSpanish : public QTranslator {
    Q_OBJECT
public:
    using QTranslator::QTranslator;

    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }
};

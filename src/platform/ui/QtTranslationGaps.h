#pragma once

#include <QTranslator>

// Spanish for the texts of Qt's own dialogs that Qt's installed catalogues leave in English: the file
// dialog's "Folder" and "Drive", and the print dialog's double-sided printing and page range.
class QtTranslationGaps : public QTranslator {
    Q_OBJECT
public:
    using QTranslator::QTranslator;

    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }
};

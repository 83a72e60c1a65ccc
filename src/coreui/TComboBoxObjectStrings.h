#pragma once

#include <QObject>
#include <QString>

// The object of one lookup-combo item: the source row's key and the value the item shows.
class TComboBoxObjectStrings : public QObject {
    Q_OBJECT
public:
    TComboBoxObjectStrings(const QString &sKey, const QString &sValue, QObject *parent = nullptr);

    QString Key;
    QString Value;
};

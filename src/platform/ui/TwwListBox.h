#pragma once

#include <QListWidget>

#include <functional>

// A list of rows, each with a check box at the left, a title and a value of its own kept with it.
// OnItemControlClick runs when the user ticks or unticks a row (Row counted from 0), after the tick
// changed.
class TwwListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TwwListBox(QWidget *parent = nullptr);

    void AddRow(const QString &title, const QVariant &value, bool checked);
    bool IsChecked(int row) const;
    QVariant RowValue(int row) const;

    std::function<void(QObject *Sender, int Row)> OnItemControlClick;
};

#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class TDataSource;
class TFDQuery;
class TwwDataGrid;

// Shows a dataset in a grid; for a query, its SQL text can be edited and run on the local cache. A
// statement that fails shows the database's message and leaves the grid as it was; one that changes
// rows says how many. Nothing run here reaches the cloud. Frees itself when closed.
class TFormSQLDebug : public QWidget {
    Q_OBJECT
public:
    explicit TFormSQLDebug(QWidget *owner = nullptr);

    TFDQuery *Q = nullptr;   // the window's own query when it was given no dataset
    QPlainTextEdit *MemoSQL;
    QSplitter *Splitter1;
    QLabel *LabelLocal;
    QPushButton *ButtonSQL;
    QLabel *LabelResult;
    TwwDataGrid *wwDataGrid;
    TDataSource *BindSourceDB;

public slots:
    void ButtonSQLClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showResult(const QString &text, bool failed);
};

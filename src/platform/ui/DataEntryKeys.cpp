/*
 * Rewrites a key-down through the Key and KeyChar references: "." becomes "," in floating-point
 * grid columns and formatted edits, and Enter is consumed and turned into a button click or a Tab.
 */
#include "DataEntryKeys.h"

#include "TField.h"
#include "TwwCustomEdit.h"
#include "TwwDataGrid.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

void DataEntryKeys::KeyDown(QWidget *window, QObject *Sender, int &Key, QChar &KeyChar)
{
    if (KeyChar == QLatin1Char('.')) {
        if (auto *grid = qobject_cast<TwwDataGrid *>(Sender)) {
            const TwwColumn *column = grid->SelectedColumn();
            const TField *field = column && grid->DataSet() ? grid->DataSet()->FindField(column->FieldName()) : nullptr;
            // Only ftFloat columns convert; in a column of any other kind the "." stays.
            if (field && field->DataType() == TFieldType::ftFloat) {
                KeyChar = QLatin1Char(',');
                return;
            }
        } else if (auto *edit = qobject_cast<TwwCustomEdit *>(Sender); edit && !edit->DisplayFormat().isEmpty()) {
            KeyChar = QLatin1Char(',');
            return;
        }
    }
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
        // Zeroing both keeps the caller from acting on Enter itself.
        Key = 0;
        KeyChar = QChar();
        // On a button Enter presses it.
        QWidget *focused = window->focusWidget();
        if (qobject_cast<QPushButton *>(focused) || qobject_cast<QToolButton *>(focused)) {
            static_cast<QAbstractButton *>(focused)->click();
            return;
        }
        // The window handles this Tab as it would a typed one.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &tab);
    }
}

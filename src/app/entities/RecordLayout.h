#pragma once

#include "TBindSourceDB.h"

#include <QList>
#include <QRect>
#include <QString>

class QWidget;
class TButton;
class TLabel;
class TQDBForm;
class TTabControl;
class TwwComboEdit;

// Builds the designed part of an entity record window: the tab control "TabControl" with its one tab
// "Datos generales" over the client area, "Aceptar" and "Cancelar" below it at the right, and labelled
// controls bound to the window's edited row (its BindSourceDBMaster), placed in tab order.
class RecordLayout {
public:
    explicit RecordLayout(TQDBForm *form) : m_form(form) {}

    // Sizes the window's client area to width x height and makes the tab control and the two buttons;
    // answers the tab's page.
    QWidget *frame(int width, int height, TTabControl *&tabs, TButton *&accept, TButton *&cancel);
    // The top of the strip below the tab control.
    int bottomStripTop() const;

    TLabel *label(QWidget *parent, const char *name, const QString &text, int x, int y) const;
    // A data control of type T bound to field, at geometry.
    template <typename T> T *bound(QWidget *parent, const char *name, const QString &field, const QRect &geometry) const
    {
        auto *control = new T(parent);
        place(control, name, geometry);
        control->setDataSource(bindSource());
        control->setDataField(field);
        return control;
    }
    // Enter and Tab move through the controls in this order.
    static void tabOrder(const QList<QWidget *> &controls);
    // A lookup combo bound to field, with a search button whose text is searchText (none when empty) and
    // a second, hidden button without text.
    TwwComboEdit *lookupCombo(QWidget *parent, const char *name, const QString &field, const QRect &geometry,
        const QString &searchText) const;

private:
    TBindSourceDB *bindSource() const;
    static void place(QWidget *control, const char *name, const QRect &geometry);

    TQDBForm *m_form;
    TTabControl *m_tabs = nullptr;
};

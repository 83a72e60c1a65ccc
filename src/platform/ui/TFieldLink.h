#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;
class TDataSource;
class TField;

// Binds a control to one field of a data source's dataset. The control shows the field at every data
// change of its record (read; nullptr when there is no field to show) and writes it back (write) only
// when the user changed it: when the control is left, and when a post of the dataset begins.
class TFieldLink : public QObject {
    Q_OBJECT
public:
    TFieldLink(QWidget *control, std::function<void(TField *)> read, std::function<void(TField *)> write);

    TDataSource *DataSource() const { return m_dataSource; }
    void setDataSource(TDataSource *dataSource);
    QString DataField() const { return m_dataField; }
    void setDataField(const QString &dataField);
    // The bound field of the open dataset; nullptr when unbound, closed or absent.
    TField *Field() const;

    bool isModified() const { return m_modified; }
    void setModified() { m_modified = true; }
    // Shows the field again and drops a pending change.
    void refresh();
    // Writes a pending change, putting a browsing dataset into edit state first; throws DataError naming
    // the field.
    void updateRecord();
    // The control was left, not by its window's hiding: writes a pending change; a refusal is shown and the
    // change stays pending, as typed.
    void leave();

private:
    QWidget *m_control;
    std::function<void(TField *)> m_read;
    std::function<void(TField *)> m_write;
    QPointer<TDataSource> m_dataSource;
    QString m_dataField;
    bool m_modified = false;
    bool m_writing = false;
};

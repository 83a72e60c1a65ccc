#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

// One column of a TwwDataGrid: the field it shows (by name, without regard to case), its title, width,
// visibility, display format (the field's own applies when empty), the kind of control its cells use
// (a combo offers PickList; a lookup combo offers the rows of CustomControl, a TwwLookupComboEdit) and
// the text of its footer.
class TwwColumn : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString FieldName READ FieldName WRITE setFieldName)
    Q_PROPERTY(QString Title READ Title WRITE setTitle)
    Q_PROPERTY(int Width READ Width WRITE setWidth)
    Q_PROPERTY(bool Visible READ Visible WRITE setVisible)
    Q_PROPERTY(QString DisplayFormat READ DisplayFormat WRITE setDisplayFormat)
    Q_PROPERTY(TwwGridControlType ControlType READ ControlType WRITE setControlType)
    Q_PROPERTY(QStringList PickList READ PickList WRITE setPickList)
    Q_PROPERTY(QString FooterValue READ FooterValue WRITE setFooterValue)
public:
    enum TwwGridControlType { gdctNone, gdctCheckbox, gdctCombo, gdctDateTime, gdctLookupCombo, gdctMemo };
    Q_ENUM(TwwGridControlType)

    static constexpr int DefaultWidth = 100;

    TwwColumn(const QString &fieldName, const QString &title, QObject *parent);

    QString FieldName() const { return m_fieldName; }
    void setFieldName(const QString &name);
    QString Title() const { return m_title; }   // empty: the field's display label
    void setTitle(const QString &title);
    int Width() const { return m_width; }
    void setWidth(int width);
    bool Visible() const { return m_visible; }
    void setVisible(bool visible);
    QString DisplayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString &format);
    TwwGridControlType ControlType() const { return m_controlType; }
    void setControlType(TwwGridControlType type);
    QStringList PickList() const { return m_pickList; }
    void setPickList(const QStringList &items) { m_pickList = items; }
    QWidget *CustomControl() const { return m_customControl; }
    void setCustomControl(QWidget *control) { m_customControl = control; }
    QString FooterValue() const { return m_footerValue; }
    void setFooterValue(const QString &text);

signals:
    void changed(TwwColumn *column);

private:
    void change();

    QString m_fieldName;
    QString m_title;
    int m_width = DefaultWidth;
    bool m_visible = true;
    QString m_displayFormat;
    TwwGridControlType m_controlType = gdctNone;
    QStringList m_pickList;
    QPointer<QWidget> m_customControl;
    QString m_footerValue;
};

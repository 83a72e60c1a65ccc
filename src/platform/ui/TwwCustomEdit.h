#pragma once

#include "TDataControl.h"
#include "TKeyDownSource.h"

#include <QLineEdit>

class TField;

// The data edit the other edits derive from. Bound to a field (DataSource, DataField), it shows the
// field's value under DisplayFormat (the field's own DisplayFormat when empty); while it has the focus it
// shows the plain value unless EditWithDisplayFormat. It writes the field when it is left or a post
// begins, and only after the user changed it. BeginUpdate and EndUpdate bracket changes of several
// properties: the shown text is brought up to date once, at the end.
class TwwCustomEdit : public QLineEdit, public TKeyDownSource, public TDataControl {
    Q_OBJECT
    Q_PROPERTY(QString DisplayFormat READ DisplayFormat WRITE setDisplayFormat)
    Q_PROPERTY(bool EditWithDisplayFormat READ EditWithDisplayFormat WRITE setEditWithDisplayFormat)
    Q_PROPERTY(QString TagString READ TagString WRITE setTagString)
    Q_PROPERTY(int Tag READ Tag WRITE setTag)
    Q_PROPERTY(QString DataField READ DataField WRITE setDataField)
    Q_PROPERTY(TDataSource *DataSource READ DataSource WRITE setDataSource)
public:
    explicit TwwCustomEdit(QWidget *parent = nullptr);

    QString DisplayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString &format);
    bool EditWithDisplayFormat() const { return m_editWithDisplayFormat; }
    void setEditWithDisplayFormat(bool on);
    QString TagString() const { return m_tagString; }
    void setTagString(const QString &tag) { m_tagString = tag; }
    int Tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    void BeginUpdate() { ++m_updateCount; }
    void EndUpdate();
    // Puts a text in the edit as if the user had typed it, and writes it to the bound field at once;
    // throws DataError when the field refuses it.
    void EnterText(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

    // The user changed the value in another way than typing (a pick from a list, a calendar).
    void markModified();
    // The format in force: DisplayFormat, else the bound field's own.
    QString effectiveFormat() const;
    virtual void writeField(TField *field);
    // The text shown for the field: the plain value while editing, else under the format in force.
    virtual QString fieldText(const TField *field, bool editing) const;

private:
    void showField();

    QString m_displayFormat;
    bool m_editWithDisplayFormat = true;
    QString m_tagString;
    int m_tag = 0;
    int m_updateCount = 0;
};

#pragma once

#include <QList>
#include <QWidget>

// A window of the program. It is a window of its own, owned by AOwner (freed with it). Its creation event
// FormCreate runs once the object is complete (Create), FormShow each time it is shown and FormClose when
// it closes, deciding what closing does. Tag, TagString and ModalResult are free for the window's use;
// buttons with a modal result set ModalResult.
class TForm : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int Tag READ Tag WRITE setTag)
    Q_PROPERTY(QString TagString READ TagString WRITE setTagString)
    Q_PROPERTY(int ModalResult READ ModalResult WRITE setModalResult)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
public:
    enum TCloseAction { caNone, caHide, caFree, caMinimize };

    explicit TForm(QWidget *AOwner = nullptr);

    // Makes a window and runs its creation event; a failing creation frees the window and rethrows.
    template <typename T> static T *Create(QWidget *AOwner)
    {
        T *form = new T(AOwner);
        try {
            form->FormCreate(form);
        } catch (...) {
            delete form;
            throw;
        }
        return form;
    }

    int Tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    QString TagString() const { return m_tagString; }
    void setTagString(const QString &tagString) { m_tagString = tagString; }
    int ModalResult() const { return m_modalResult; }
    void setModalResult(int modalResult) { m_modalResult = modalResult; }
    QString Caption() const { return windowTitle(); }
    void setCaption(const QString &caption) { setWindowTitle(caption); }
    bool StayOnTop() const { return windowFlags().testFlag(Qt::WindowStaysOnTopHint); }

    virtual void FormCreate(QObject *Sender);
    virtual void FormShow(QObject *Sender);
    // Action starts as caHide; caFree frees the window once closed, caNone keeps it open.
    virtual void FormClose(QObject *Sender, TCloseAction &Action);

    // The window's components: its QObject descendants in child order, except windows of their own and
    // what they hold, including what a TForm placed in other windows.
    static QList<QObject *> Components(QObject *window);
    // The component of the window with that name, compared without regard to case; nullptr when none.
    static QObject *FindComponent(QObject *window, const QString &name);

protected:
    // Parts of this window that now live inside other windows (a panel moved into a tab).
    virtual QList<QWidget *> PlacedElsewhere() const { return {}; }

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    int m_tag = 0;
    QString m_tagString;
    int m_modalResult = 0;
};

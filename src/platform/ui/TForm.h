#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QEventLoop;

// A window of the program. It is a window of its own, owned by AOwner (freed with it). Its creation event
// FormCreate runs once the object is complete (Create), FormShow each time it is shown and FormClose when
// it closes, deciding what closing does. Tag, TagString and ModalResult are free for the window's use;
// buttons with a modal result set ModalResult. TagObject is an object the window carries for its handlers.
// A window made by its bare constructor (as scripts make them) runs its creation event through
// AfterConstruction.
class TForm : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int Tag READ Tag WRITE setTag)
    Q_PROPERTY(QString TagString READ TagString WRITE setTagString)
    Q_PROPERTY(int ModalResult READ ModalResult WRITE setModalResult)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(QObject *TagObject READ tagObject WRITE setTagObject)
public:
    enum TCloseAction { caNone, caHide, caFree, caMinimize };

    explicit TForm(QWidget *AOwner = nullptr);
    ~TForm() override;

    // Makes a window and runs its creation event; a failing creation frees the window and rethrows.
    template <typename T> static T *Create(QWidget *AOwner)
    {
        T *form = new T(AOwner);
        try {
            form->AfterConstruction();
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
    QObject *tagObject() const { return m_tagObject; }
    void setTagObject(QObject *object) { m_tagObject = object; }

    // Runs the creation event once.
    Q_INVOKABLE void AfterConstruction();
    // Shows the window modal to the application until it is hidden, closed or freed; answers its
    // ModalResult then (mrCancel, 2, when it was freed).
    Q_INVOKABLE int ShowModal();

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
    void hideEvent(QHideEvent *event) override;

private:
    int m_tag = 0;
    QString m_tagString;
    int m_modalResult = 0;
    QPointer<QObject> m_tagObject;
    bool m_created = false;
    QPointer<QEventLoop> m_modalLoop;
};

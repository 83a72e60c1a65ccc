/*
 * Qt Test cases for controls bound to a dataset field through a data source: an edit, a check box
 * and a calendar edit. BindingFixture builds a one-record dataset and a window holding a second
 * line edit, and add<T> places a control in that window and binds it. The tests show controls
 * following the current record, typed text written only when focus leaves, unreadable text refused
 * in a modal message box, and Post writing changes still pending in a control. leaveFor catches
 * and closes that box from a zero-delay timer, because it opens during the focus change.
 */
#include "DataError.h"
#include "TClientDataSet.h"
#include "TDataSource.h"
#include "TMessageBox.h"
#include "TwwCalendarEdit.h"
#include "TwwCheckbox.h"
#include "TwwEdit.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

// A shown window holding the control under test and a second edit to move the focus to; the dataset
// has one record.
class BindingFixture {
public:
    // One record is appended and posted; Activo is left unset.
    BindingFixture()
    {
        data.AddFieldDef(QStringLiteral("Nombre"), TFieldType::ftString, 40);
        data.AddFieldDef(QStringLiteral("Importe"), TFieldType::ftFloat);
        data.AddFieldDef(QStringLiteral("Cantidad"), TFieldType::ftInteger);
        data.AddFieldDef(QStringLiteral("Fecha"), TFieldType::ftDateTime);
        data.AddFieldDef(QStringLiteral("Activo"), TFieldType::ftBoolean);
        data.CreateDataSet();
        data.Append();
        data.FieldByName(QStringLiteral("Nombre"))->setAsString(QStringLiteral("Pan"));
        data.FieldByName(QStringLiteral("Importe"))->setAsFloat(1234.5);
        data.FieldByName(QStringLiteral("Cantidad"))->setAsInteger(3);
        data.FieldByName(QStringLiteral("Fecha"))->setAsDateTime(QDateTime(QDate(2021, 3, 5), QTime(0, 0)));
        data.Post();
        source.setDataSet(&data);
        // The layout takes the window as parent; the second edit goes in first, so controls added
        // later sit below it.
        new QVBoxLayout(&window);
        window.layout()->addWidget(other);
    }

    // The window owns each added control through its layout; the source is set before the field
    // name.
    template <typename T>
    T *add(const QString &field)
    {
        auto *control = new T;
        window.layout()->addWidget(control);
        control->setDataSource(&source);
        control->setDataField(field);
        return control;
    }

    // Reports whether the window became active, which the keyboard and focus steps depend on.
    bool show()
    {
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }

    TClientDataSet data;
    TDataSource source;
    QWidget window;
    // Owned by the window once the constructor adds it to the layout.
    QLineEdit *other = new QLineEdit;
};

namespace {
// Types a text key by key, characters outside ASCII included.
void typeText(QWidget *widget, const QString &text)
{
    // Each character goes as event text with an unknown key code, so characters outside ASCII
    // arrive exactly as written.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Moves the focus on; the title and text of the message box that shows meanwhile, if any.
QString leaveFor(QWidget *next)
{
    QString shown;
    // The timer runs inside the event loop of the modal box, records its title and text joined by
    // a bar and clicks the first button to close it; if no modal box is open, the string stays
    // empty.
    QTimer::singleShot(0, [&shown] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            shown = box->windowTitle() + QLatin1Char('|') + box->text();
            box->buttons().constFirst()->click();
        }
    });
    // Moving the focus away is what makes the edit write, and shows any refusal.
    next->setFocus();
    return shown;
}
}

class TestFieldBinding : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain)); }

    // What is typed is written when the edit is left, read as its format shows numbers or written plainly;
    // a text that is no value of the field is refused with a message naming the field, stays in the edit
    // as typed and is refused again when the record is posted.
    void editWritesWhenLeft_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("editWithFormat");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("refusal");
        const QString money = QStringLiteral("#,##0.00 €;;\"\"");
        const QString percent = QStringLiteral("#0.## %;;\"\"");
        QTest::newRow("text") << "Nombre" << "" << true << "Leche" << QVariant(QStringLiteral("Leche")) << "";
        QTest::newRow("number") << "Importe" << "" << true << "99,5" << QVariant(99.5) << "";
        // Text typed in the format's own shape, with group dots and the symbol, is read back as a
        // number.
        QTest::newRow("number typed over its format") << "Importe" << money << true << "1.099,5 €" << QVariant(1099.5) << "";
        QTest::newRow("number edited plain") << "Importe" << money << false << "7,25" << QVariant(7.25) << "";
        QTest::newRow("thousands dots") << "Importe" << money << true << "1.234,50" << QVariant(1234.5) << "";
        QTest::newRow("negative") << "Importe" << money << true << "-45,30" << QVariant(-45.3) << "";
        QTest::newRow("percentage") << "Importe" << percent << true << "12,5%" << QVariant(12.5) << "";
        // An emptied box writes a null value.
        QTest::newRow("empty box") << "Importe" << money << true << "" << QVariant() << "";
        // The float field takes twenty nines as the double 1e20, while the integer row below
        // refuses the same text.
        QTest::newRow("huge number") << "Importe" << money << true << "99999999999999999999" << QVariant(1e20) << "";
        QTest::newRow("integer") << "Cantidad" << "" << true << "12" << QVariant(12) << "";
        QTest::newRow("letters") << "Importe" << money << true << "12abc,5x" << QVariant()
                                 << "«Importe»: «12abc,5x» no es un valor numérico válido";
        QTest::newRow("words") << "Importe" << money << true << "doce euros" << QVariant()
                               << "«Importe»: «doce euros» no es un valor numérico válido";
        QTest::newRow("middle minus") << "Importe" << money << true << "12-5" << QVariant()
                                      << "«Importe»: «12-5» no es un valor numérico válido";
        QTest::newRow("dots that are no thousands") << "Importe" << money << true << "12.5" << QVariant()
                                                    << "«Importe»: «12.5» no es un valor numérico válido";
        QTest::newRow("letters without a format") << "Importe" << "" << true << "abc" << QVariant()
                                                  << "«Importe»: «abc» no es un valor numérico válido";
        QTest::newRow("percentage in words") << "Importe" << percent << true << "la mitad" << QVariant()
                                             << "«Importe»: «la mitad» no es un valor numérico válido";
        // An integer field refuses decimals, with its own integer message.
        QTest::newRow("decimals for an integer") << "Cantidad" << "" << true << "1,5" << QVariant()
                                                 << "«Cantidad»: «1,5» no es un valor entero válido";
        QTest::newRow("huge integer") << "Cantidad" << "" << true << "99999999999999999999" << QVariant()
                                      << "«Cantidad»: «99999999999999999999» no es un valor entero válido";
    }
    void editWritesWhenLeft()
    {
        QFETCH(QString, field);
        QFETCH(QString, format);
        QFETCH(bool, editWithFormat);
        QFETCH(QString, typed);
        QFETCH(QVariant, value);
        QFETCH(QString, refusal);
        BindingFixture f;
        auto *edit = f.add<TwwEdit>(field);
        edit->setDisplayFormat(format);
        edit->setEditWithDisplayFormat(editWithFormat);
        QVERIFY(f.show());
        const QVariant before = f.data.FieldByName(field)->Value();

        edit->setFocus();
        edit->selectAll();
        // Select all and Delete empty the box when nothing is to be typed.
        if (typed.isEmpty())
            QTest::keyClick(edit, Qt::Key_Delete);
        typeText(edit, typed);
        // While typing, nothing is written and the dataset stays in browse state.
        QCOMPARE(f.data.FieldByName(field)->Value(), before);
        QCOMPARE(f.data.State(), TDataSet::dsBrowse);

        const QString shown = leaveFor(f.other);
        if (refusal.isEmpty()) {
            QCOMPARE(shown, QString());
            // A successful write puts the dataset in edit state without posting it.
            QCOMPARE(f.data.State(), TDataSet::dsEdit);
            QCOMPARE(f.data.FieldByName(field)->Value(), value);
            return;
        }
        // A refusal titles the box "Error", keeps the old field value and leaves the typed text in
        // the edit.
        QCOMPARE(shown, QStringLiteral("Error|") + refusal);
        QCOMPARE(f.data.FieldByName(field)->Value(), before);
        QCOMPARE(edit->text(), typed);
        // Posting while the edit holds refused text throws DataError, and the text still stays.
        QVERIFY_THROWS_EXCEPTION(DataError, f.data.Post());
        QCOMPARE(edit->text(), typed);
        // Corrected, it is written.
        QVERIFY(f.show());
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("7"));
        QCOMPARE(leaveFor(f.other), QString());
        // A field that refused text is always Importe or Cantidad, and 7 fits both, so AsInteger
        // checks either.
        QCOMPARE(f.data.FieldByName(field)->AsInteger(), 7);
    }

    void editShowsFormatWhileNotEditing()
    {
        BindingFixture f;
        auto *edit = f.add<TwwEdit>(QStringLiteral("Importe"));
        edit->setDisplayFormat(QStringLiteral("#,##0.00 €"));
        edit->setEditWithDisplayFormat(false);
        QVERIFY(f.show());
        // Unfocused, the edit shows the formatted value; focused, with EditWithDisplayFormat off,
        // it shows the plain number.
        QCOMPARE(edit->text(), QStringLiteral("1.234,50 €"));
        edit->setFocus();
        QCOMPARE(edit->text(), QStringLiteral("1234,5"));
        f.other->setFocus();
        QCOMPARE(edit->text(), QStringLiteral("1.234,50 €"));

        // Without a format of its own the edit takes the field's, once the update bracket closes.
        edit->setDisplayFormat(QString());
        // With its own format cleared and none yet on the field, the edit shows the plain number.
        QCOMPARE(edit->text(), QStringLiteral("1234,5"));
        f.data.FieldByName(QStringLiteral("Importe"))->setDisplayFormat(QStringLiteral("#,##0.0"));
        // Inside the bracket changed settings do not redisplay; EndUpdate applies the field format
        // set meanwhile.
        edit->BeginUpdate();
        edit->setEditWithDisplayFormat(true);
        QCOMPARE(edit->text(), QStringLiteral("1234,5"));
        edit->EndUpdate();
        QCOMPARE(edit->text(), QStringLiteral("1.234,5"));
    }

    void controlsFollowTheRecord()
    {
        BindingFixture f;
        auto *edit = f.add<TwwEdit>(QStringLiteral("Nombre"));
        auto *check = f.add<TwwCheckbox>(QStringLiteral("Activo"));
        auto *calendar = f.add<TwwCalendarEdit>(QStringLiteral("Fecha"));
        // The calendar shows the record's date as text, and Date returns the same day.
        QCOMPARE(calendar->text(), QStringLiteral("05/03/2021"));
        QCOMPARE(calendar->Date(), QDate(2021, 3, 5));
        f.data.Edit();
        f.data.FieldByName(QStringLiteral("Nombre"))->setAsString(QStringLiteral("Sal"));
        f.data.FieldByName(QStringLiteral("Activo"))->setAsBoolean(true);
        QCOMPARE(edit->text(), QStringLiteral("Sal"));
        QVERIFY(check->isChecked());
        // Cancel restores the posted values in the controls; Close then empties the edit.
        f.data.Cancel();
        QCOMPARE(edit->text(), QStringLiteral("Pan"));
        QVERIFY(!check->isChecked());
        f.data.Close();
        QCOMPARE(edit->text(), QString());
    }

    void postWritesPendingChanges()
    {
        BindingFixture f;
        auto *edit = f.add<TwwEdit>(QStringLiteral("Nombre"));
        auto *check = f.add<TwwCheckbox>(QStringLiteral("Activo"));
        QVERIFY(f.show());
        check->setFocus();
        // Space toggles the check box, and moving the focus to the edit writes Activo as true.
        QTest::keyClick(check, Qt::Key_Space);
        edit->setFocus();
        QCOMPARE(f.data.FieldByName(QStringLiteral("Activo"))->AsBoolean(), true);
        // The keys go after the existing "Pan", and Post writes them although the edit was never
        // left, giving "Panes".
        QTest::keyClicks(edit, QStringLiteral("es"));
        f.data.Post();
        QCOMPARE(f.data.FieldByName(QStringLiteral("Nombre"))->AsString(), QStringLiteral("Panes"));
    }

    // A check box over a text field: unticked only for the unticked text; a toggle writes the other text.
    void checkboxOverText_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<QString>("written");
        // Only the exact unticked value "-" shows unticked; any other text, the empty one
        // included, ticks the box, and a toggle writes the opposite value.
        QTest::newRow("unticked text") << "-" << false << "+";
        QTest::newRow("ticked text") << "+" << true << "-";
        QTest::newRow("any other text ticks") << "" << true << "-";
    }
    void checkboxOverText()
    {
        QFETCH(QString, stored);
        QFETCH(bool, ticked);
        QFETCH(QString, written);
        BindingFixture f;
        f.data.Edit();
        f.data.FieldByName(QStringLiteral("Nombre"))->setAsString(stored);
        f.data.Post();
        auto *check = new TwwCheckbox;
        // Both values are set on the check box before it is bound to the field.
        check->setValueChecked(QStringLiteral("+"));
        check->setValueUnchecked(QStringLiteral("-"));
        f.window.layout()->addWidget(check);
        check->setDataSource(&f.source);
        check->setDataField(QStringLiteral("Nombre"));
        QVERIFY(f.show());
        QCOMPARE(check->isChecked(), ticked);
        check->setFocus();
        QTest::keyClick(check, Qt::Key_Space);
        f.other->setFocus();
        QCOMPARE(f.data.FieldByName(QStringLiteral("Nombre"))->AsString(), written);
    }
};

QTEST_MAIN(TestFieldBinding)
#include "tst_fieldbinding.moc"

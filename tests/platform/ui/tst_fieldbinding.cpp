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
    BindingFixture()
    {
        data.AddFieldDef(QStringLiteral("Nombre"), TFieldType::ftString, 40);
        data.AddFieldDef(QStringLiteral("Importe"), TFieldType::ftFloat);
        data.AddFieldDef(QStringLiteral("Fecha"), TFieldType::ftDateTime);
        data.AddFieldDef(QStringLiteral("Activo"), TFieldType::ftBoolean);
        data.CreateDataSet();
        data.Append();
        data.FieldByName(QStringLiteral("Nombre"))->setAsString(QStringLiteral("Pan"));
        data.FieldByName(QStringLiteral("Importe"))->setAsFloat(1234.5);
        data.FieldByName(QStringLiteral("Fecha"))->setAsDateTime(QDateTime(QDate(2021, 3, 5), QTime(0, 0)));
        data.Post();
        source.setDataSet(&data);
        new QVBoxLayout(&window);
        window.layout()->addWidget(other);
    }

    template <typename T>
    T *add(const QString &field)
    {
        auto *control = new T;
        window.layout()->addWidget(control);
        control->setDataSource(&source);
        control->setDataField(field);
        return control;
    }

    bool show()
    {
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }

    TClientDataSet data;
    TDataSource source;
    QWidget window;
    QLineEdit *other = new QLineEdit;
};

class TestFieldBinding : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain)); }

    void editWritesWhenLeft_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("editWithFormat");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("text") << "Nombre" << "" << true << "Leche" << QVariant(QStringLiteral("Leche"));
        QTest::newRow("number") << "Importe" << "" << true << "99,5" << QVariant(99.5);
        QTest::newRow("number typed over its format") << "Importe" << "#,##0.00 €" << true << "1.099,5 u" << QVariant(1099.5);
        QTest::newRow("number edited plain") << "Importe" << "#,##0.00 €" << false << "7,25" << QVariant(7.25);
    }
    void editWritesWhenLeft()
    {
        QFETCH(QString, field);
        QFETCH(QString, format);
        QFETCH(bool, editWithFormat);
        QFETCH(QString, typed);
        QFETCH(QVariant, value);
        BindingFixture f;
        auto *edit = f.add<TwwEdit>(field);
        edit->setDisplayFormat(format);
        edit->setEditWithDisplayFormat(editWithFormat);
        QVERIFY(f.show());
        const QVariant before = f.data.FieldByName(field)->Value();

        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, typed);
        QCOMPARE(f.data.FieldByName(field)->Value(), before);
        QCOMPARE(f.data.State(), TDataSet::dsBrowse);

        f.other->setFocus();
        QCOMPARE(f.data.State(), TDataSet::dsEdit);
        QCOMPARE(f.data.FieldByName(field)->Value(), value);
    }

    void editShowsFormatWhileNotEditing()
    {
        BindingFixture f;
        auto *edit = f.add<TwwEdit>(QStringLiteral("Importe"));
        edit->setDisplayFormat(QStringLiteral("#,##0.00 €"));
        edit->setEditWithDisplayFormat(false);
        QVERIFY(f.show());
        QCOMPARE(edit->text(), QStringLiteral("1.234,50 €"));
        edit->setFocus();
        QCOMPARE(edit->text(), QStringLiteral("1234,5"));
        f.other->setFocus();
        QCOMPARE(edit->text(), QStringLiteral("1.234,50 €"));

        // Without a format of its own the edit takes the field's, once the update bracket closes.
        edit->setDisplayFormat(QString());
        QCOMPARE(edit->text(), QStringLiteral("1234,5"));
        f.data.FieldByName(QStringLiteral("Importe"))->setDisplayFormat(QStringLiteral("#,##0.0"));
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
        QCOMPARE(calendar->text(), QStringLiteral("05/03/2021"));
        QCOMPARE(calendar->Date(), QDate(2021, 3, 5));
        f.data.Edit();
        f.data.FieldByName(QStringLiteral("Nombre"))->setAsString(QStringLiteral("Sal"));
        f.data.FieldByName(QStringLiteral("Activo"))->setAsBoolean(true);
        QCOMPARE(edit->text(), QStringLiteral("Sal"));
        QVERIFY(check->isChecked());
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
        QTest::keyClick(check, Qt::Key_Space);
        edit->setFocus();
        QCOMPARE(f.data.FieldByName(QStringLiteral("Activo"))->AsBoolean(), true);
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

    void wrongValueIsReportedAndDropped()
    {
        BindingFixture f;
        auto *edit = f.add<TwwEdit>(QStringLiteral("Importe"));
        QVERIFY(f.show());
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("abc"));
        QString title;
        QTimer::singleShot(0, [&title] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            title = box->windowTitle();
            box->buttons().constFirst()->click();
        });
        f.other->setFocus();
        QCOMPARE(title, QStringLiteral("Error"));
        QCOMPARE(f.data.FieldByName(QStringLiteral("Importe"))->AsFloat(), 1234.5);
        QCOMPARE(edit->text(), QStringLiteral("1234,5"));
    }
};

QTEST_MAIN(TestFieldBinding)
#include "tst_fieldbinding.moc"

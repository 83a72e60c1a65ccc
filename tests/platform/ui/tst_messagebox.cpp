/*
 * Tests the TMessageBox helpers by showing each kind of box and answering it from a zero-delay
 * timer. The timer fires once the box's own event loop is running. The timer callback records the
 * title, text and button labels of the active modal box, then clicks the button named by the data
 * row, or presses Escape when the name is empty. The test then compares the return value, the
 * title, the text and the sorted button labels with the row's expectations.
 */
#include "TMessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

class TestMessageBox : public QObject {
    Q_OBJECT
private slots:
    void boxes_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QString>("click");
        QTest::addColumn<int>("result");
        // The result column holds the integer each call must return. Escape is expected to return
        // the same value as Cancelar, which is 2.
        QTest::newRow("information") << "information" << "Información" << QStringList{"OK"} << "OK" << 1;
        QTest::newRow("confirm yes") << "confirm" << "Confirmar" << QStringList{"Sí", "No"} << "Sí" << 6;
        QTest::newRow("confirm no") << "confirm" << "Confirmar" << QStringList{"Sí", "No"} << "No" << 7;
        QTest::newRow("confirm cancel") << "confirm with cancel" << "Confirmar" << QStringList{"Sí", "No", "Cancelar"}
                                        << "Cancelar" << 2;
        QTest::newRow("confirm escape") << "confirm with cancel" << "Confirmar" << QStringList{"Sí", "No", "Cancelar"}
                                        << "" << 2;
        QTest::newRow("error") << "error" << "Error" << QStringList{"OK"} << "OK" << 0;
        QTest::newRow("every button")
            << "warning" << "Advertencia"
            << QStringList{"Sí", "No", "OK", "Cancelar", "Abortar", "Reintentar", "Ignorar", "Todos", "No a todos",
                           "Sí a todos", "Ayuda", "Cerrar"}
            << "No a todos" << 13;
    }
    void boxes()
    {
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(QStringList, buttons);
        QFETCH(QString, click);
        QFETCH(int, result);
        QString shownTitle, shownText;
        QStringList shownButtons;
        // This callback is queued before the box opens, so it runs inside the modal loop the call
        // below starts.
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            shownTitle = box->windowTitle();
            shownText = box->text();
            for (QAbstractButton *button : box->buttons())
                shownButtons << button->text();
            // Clicks every button whose label equals the row's click text. An empty click text
            // matches no button, so Escape answers the box instead.
            for (QAbstractButton *button : box->buttons()) {
                if (button->text() == click)
                    button->click();
            }
            if (click.isEmpty())
                QTest::keyClick(box, Qt::Key_Escape);
        });
        const std::function<int()> show = [&kind] {
            const QString text = QStringLiteral("¿Seguro?");
            if (kind == QLatin1String("information"))
                return TMessageBox::information(nullptr, text);
            if (kind == QLatin1String("confirm"))
                return TMessageBox::confirm(nullptr, text, false);
            if (kind == QLatin1String("confirm with cancel"))
                return TMessageBox::confirm(nullptr, text, true);
            // The error box's return value is not used. The lambda supplies 0, which the "error"
            // row expects.
            if (kind == QLatin1String("error")) {
                TMessageBox::error(nullptr, text);
                return 0;
            }
            return TMessageBox::messageDlg(nullptr, text, TMessageBox::mtWarning, TMessageBox::TMsgDlgButtons(0xFFF));
        };
        QCOMPARE(show(), result);
        QCOMPARE(shownTitle, title);
        QCOMPARE(shownText, QStringLiteral("¿Seguro?"));
        // Both lists are sorted so that only the set of labels is compared, not their layout
        // order.
        shownButtons.sort();
        buttons.sort();
        QCOMPARE(shownButtons, buttons);
    }
};

QTEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"

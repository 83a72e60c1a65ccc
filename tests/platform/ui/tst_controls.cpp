/*
 * Qt Test cases for the wrapped input widgets: key handlers on the edit and the grid, the combo
 * edit's items and its drop-down and close callbacks, the search button action, and image lists
 * shared with speed buttons and tab controls. Each slot builds its own widgets, puts lambdas into
 * their public handler members, drives them with QTest key events or direct calls, and compares
 * what the widget then shows. A slot ending in _data feeds rows to the slot of the same name
 * through QFETCH. The combo test needs its window shown and exposed before the list is opened.
 */
#include "TImageList.h"
#include "TSearchEditButton.h"
#include "TSpeedButton.h"
#include "TTabControl.h"
#include "TwwComboEdit.h"
#include "TwwDataGrid.h"
#include "TwwEdit.h"

#include <QTest>

namespace {
// True when every pixel has zero alpha, so an image of zero size also counts as blank; used to
// prove that a glyph was really drawn.
bool isBlank(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
        }
    }
    return true;
}
}

class TestControls : public QObject {
    Q_OBJECT
private slots:
    // Each row names the handler to install and the text the edit holds after typing "1.5": with
    // no handler it stays as typed, the comma handler turns the dot into a comma, and the
    // consuming handler swallows both digits so only "." is left.
    void keyDownHandler_data()
    {
        QTest::addColumn<QString>("handler");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << "" << "1.5";
        QTest::newRow("point entered as comma") << "comma" << "1,5";
        QTest::newRow("digits consumed") << "consume" << ".";
    }
    void keyDownHandler()
    {
        QFETCH(QString, handler);
        QFETCH(QString, text);
        TwwEdit edit;
        QList<QObject *> senders;
        if (handler == QLatin1String("comma")) {
            // The character arrives by reference, so changing it changes what the edit inserts.
            edit.OnKeyDown = [&senders](QObject *sender, int &, QChar &keyChar, Qt::KeyboardModifiers) {
                senders << sender;
                if (keyChar == u'.')
                    keyChar = u',';
            };
        } else if (handler == QLatin1String("consume")) {
            edit.OnKeyDown = [&senders](QObject *sender, int &key, QChar &keyChar, Qt::KeyboardModifiers) {
                senders << sender;
                if (keyChar.isDigit()) {
                    // Zeroing both the key and the character drops the keystroke; the expected
                    // text "." shows both digits are lost.
                    key = 0;
                    keyChar = QChar();
                }
            };
        }
        QTest::keyClicks(&edit, QStringLiteral("1.5"));
        QCOMPARE(edit.text(), text);
        // Three typed characters mean three handler calls when a handler is installed, and none
        // otherwise.
        QCOMPARE(senders.size(), handler.isEmpty() ? 0 : 3);
        QVERIFY(senders.isEmpty() || senders.constFirst() == &edit);
    }

    void gridKeysPassTheHandler()
    {
        TwwDataGrid grid;
        int key = 0;
        // The lambda checks that the grid passes itself as sender and records the key code it was
        // given.
        grid.OnKeyDown = [&key, &grid](QObject *sender, int &k, QChar &, Qt::KeyboardModifiers) {
            QCOMPARE(sender, &grid);
            key = k;
        };
        QTest::keyClick(&grid, Qt::Key_Return);
        QCOMPARE(key, int(Qt::Key_Return));
    }

    void comboEdit()
    {
        QWidget window;
        auto *combo = new TwwComboEdit(&window);
        QObject tagged;
        combo->AddItem(QStringLiteral("Uno"));
        combo->AddItem(QStringLiteral("Dos"), &tagged);
        // Index 1 selects the second item; setting -1 then clears the selection but, as checked
        // below, leaves "Dos" in the text.
        combo->setItemIndex(1);
        QCOMPARE(combo->text(), QStringLiteral("Dos"));
        QCOMPARE(combo->ItemObject(1), &tagged);
        combo->setItemIndex(-1);
        QCOMPARE(combo->ItemIndex(), -1);
        QCOMPARE(combo->text(), QStringLiteral("Dos"));

        int typed = 0, closed = 0;
        bool openList = false;
        combo->OnTyping = [&typed](QObject *) { ++typed; };
        // The handler decides through doDefault whether the list opens; openList starts false, so
        // the first DropDown is refused.
        combo->OnDropDown = [&openList](QObject *, bool &doDefault) { doDefault = openList; };
        combo->OnClosePopup = [&closed](QObject *) { ++closed; };
        QTest::keyClicks(combo, QStringLiteral("ab"));
        // OnTyping fires once per typed character, so two for "ab".
        QCOMPARE(typed, 2);

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        combo->DropDown();
        QVERIFY(!combo->DroppedDown());
        combo->CloseUp();
        // Closing a list that never opened fires no OnClosePopup.
        QCOMPARE(closed, 0);
        openList = true;
        combo->DropDown();
        QVERIFY(combo->DroppedDown());
        // Typing goes on in the edit while the list is open; list keys stay with the list.
        QWidget *list = QApplication::focusWidget();
        // While the list is open it holds the focus, not the combo.
        QVERIFY(list && list != combo);
        const QString before = combo->text();
        QTest::keyClicks(list, QStringLiteral("z"));
        QCOMPARE(combo->text(), before + QStringLiteral("z"));
        // A key sent to the list still reaches the combo's text and counts as a third OnTyping.
        QCOMPARE(typed, 3);
        combo->CloseUp();
        QVERIFY(!combo->DroppedDown());
        QCOMPARE(closed, 1);
    }

    void searchEditButton()
    {
        TwwEdit edit;
        // The button is parented to the edit and shows up among its actions; triggering that
        // action runs OnClick with the button as sender.
        auto *button = new TSearchEditButton(&edit);
        button->setText(QStringLiteral("Function=F,Field=ID"));
        QObject *clicked = nullptr;
        button->OnClick = [&clicked](QObject *sender) { clicked = sender; };
        QVERIFY(edit.actions().contains(button));
        button->trigger();
        QCOMPARE(clicked, button);
    }

    void imageLists_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("16") << 16;
        QTest::newRow("64") << 64;
    }
    void imageLists()
    {
        QFETCH(int, size);
        // Two glyphs drawn at the row's pixel size; index 2 is past the end and yields a null
        // icon.
        TImageList list(QStringLiteral("Lista"), size, {TGlyph::Plus, TGlyph::Cross}, nullptr);
        QCOMPARE(list.objectName(), QStringLiteral("Lista"));
        QCOMPARE(list.Count(), 2);
        QVERIFY(list.icon(2).isNull());
        const QImage plus = list.icon(0).pixmap(list.size()).toImage();
        QCOMPARE(plus.size(), list.size());
        QVERIFY(!isBlank(plus));
        // The two glyphs must render differently at the same size.
        QVERIFY(plus != list.icon(1).pixmap(list.size()).toImage());

        TSpeedButton button;
        // The index is set before the list, so the button has to apply it once the images arrive,
        // and takes the list's size as its icon size.
        button.setImageIndex(1);
        button.setImages(&list);
        QCOMPARE(button.iconSize(), list.size());
        QCOMPARE(button.icon().pixmap(list.size()).toImage(), list.icon(1).pixmap(list.size()).toImage());

        TTabControl tabs;
        tabs.addTab(new QWidget, QStringLiteral("A"));
        tabs.addTab(new QWidget, QStringLiteral("B"));
        // Tab 1 gets image 0 before the list is attached; tab 0 never gets one and stays without
        // icon, and index -1 removes tab 1's icon again.
        tabs.setTabImageIndex(1, 0);
        tabs.setImages(&list);
        QVERIFY(tabs.tabIcon(0).isNull());
        QVERIFY(!tabs.tabIcon(1).isNull());
        tabs.setTabImageIndex(1, -1);
        QVERIFY(tabs.tabIcon(1).isNull());
    }
};

QTEST_MAIN(TestControls)
#include "tst_controls.moc"

/*
 * Checks that Qt's built-in widgets show Spanish text once QtTranslations::install has run for the
 * Spanish (Spain) locale. The install happens once in initTestCase, before every test. The tests
 * cover standard dialog buttons, the line edit's context menu, the type column of the non-native
 * file dialog, and the print dialog. Texts are compared after removing mnemonic ampersands and
 * shortcut suffixes.
 */
#include "QtTranslations.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Qt's own dialogs and menus speak the language installed for them.
class TestTranslations : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The whole case depends on this: if install returns false, initTestCase fails and Qt Test
        // runs none of the other tests.
        QVERIFY(QtTranslations::install(QLocale(QLocale::Spanish, QLocale::Spain)));
    }

    void standardButtons_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("text");
        QTest::newRow("Cancel") << int(QDialogButtonBox::Cancel) << "Cancelar";
        QTest::newRow("Save") << int(QDialogButtonBox::Save) << "Guardar";
        QTest::newRow("Open") << int(QDialogButtonBox::Open) << "Abrir";
    }
    void standardButtons()
    {
        QFETCH(int, button);
        QFETCH(QString, text);
        QDialogButtonBox box{QDialogButtonBox::StandardButton(button)};
        // Removes the '&' that marks a mnemonic, so for example "&Guardar" compares as "Guardar".
        QCOMPARE(box.button(QDialogButtonBox::StandardButton(button))->text().remove(QLatin1Char('&')), text);
    }

    void editMenu()
    {
        QLineEdit edit;
        const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QStringList texts;
        for (QAction *action : menu->actions())
            texts << action->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
        QVERIFY2(texts.contains(QStringLiteral("Pegar")), qPrintable(texts.join(QLatin1Char('|'))));
        QVERIFY2(texts.contains(QStringLiteral("Deshacer")), qPrintable(texts.join(QLatin1Char('|'))));
    }

    // The file dialog types a folder as "Carpeta".
    void fileDialogFolderType()
    {
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("facturas")));
        QFileDialog dialog(nullptr, QString(), folder.path());
        // Only the non-native dialog creates a QFileSystemModel child for findChild to reach.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.show();
        auto *files = dialog.findChild<QFileSystemModel *>();
        QVERIFY(files);
        const QModelIndex subfolder = files->index(folder.filePath(QStringLiteral("facturas")));
        // Column 2 of QFileSystemModel is the type column. QTRY_COMPARE retries because the model
        // fills its rows asynchronously after show().
        QTRY_COMPARE(files->index(subfolder.row(), 2, subfolder.parent()).data().toString(), QStringLiteral("Carpeta"));
    }

    // The print dialog's page range and double-sided printing read in Spanish.
    void printDialogInSpanish()
    {
        QPrinter printer;
        QPrintDialog dialog(&printer);
        dialog.show();
        QStringList english;
        // Collects any button or group box that still shows one of these English texts. An empty
        // list means none of them was found.
        for (const QAbstractButton *button : dialog.findChildren<QAbstractButton *>()) {
            for (const char *text : {"Pages", "Off", "Long side binding", "Short side binding"})
                if (button->text() == QLatin1String(text))
                    english << button->text();
        }
        for (const QGroupBox *group : dialog.findChildren<QGroupBox *>()) {
            if (group->title() == QLatin1String("Double Sided Printing"))
                english << group->title();
        }
        QCOMPARE(english, QStringList());
    }
};

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"

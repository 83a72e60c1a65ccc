/*
 * Checks that every ribbon button shows its action's caption whole. Two checks run for each
 * button: its text must equal the action's text, and a grab of the button must have no dark pixels
 * on the left, right or bottom edge of its text rectangle. initTestCase builds a data module in a
 * temporary folder and a shown main window that never signs in. captionsShowWhole walks every
 * ribbon page, making each one current, and gathers all failures into one message.
 */
#include "DataModuleFixture.h"
#include "DataModuleWidgets.h"
#include "Main.h"
#include "MemoryCredentialStore.h"
#include "TRibbonButton.h"

#include <QAction>
#include <QImage>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {
// Whether a pixel is ink of the caption (dark text on the light ribbon).
bool isInk(QRgb pixel)
{
    // Gray levels run 0 to 255, so black text (0) is ink while the white and light-grey ribbon
    // background (above 200) is not.
    return qGray(pixel) < 200;
}

// Which edges of `area` (in device pixels of `image`) carry ink: text cut off at that edge.
QStringList inkedEdges(const QImage &image, const QRect &area)
{
    // Only the left, right and bottom edges are checked; the top edge is never reported.
    QStringList edges;
    const auto column = [&](int x) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            if (isInk(image.pixel(x, y)))
                return true;
        }
        return false;
    };
    if (column(area.left()))
        edges << QStringLiteral("left");
    if (column(area.right()))
        edges << QStringLiteral("right");
    for (int x = area.left(); x <= area.right(); ++x) {
        if (isInk(image.pixel(x, area.bottom()))) {
            edges << QStringLiteral("bottom");
            break;
        }
    }
    return edges;
}
}

// The ribbon's buttons show their actions' captions whole, at the scale the test runs at.
class TestRibbon : public QObject {
    Q_OBJECT
    QTemporaryDir m_data;
    std::unique_ptr<DataModuleFixture> m_module;
    std::unique_ptr<TMainForm> m_form;

private slots:
    void initTestCase()
    {
        DataModuleWidgets::Register();
        m_module = std::make_unique<DataModuleFixture>(m_data.path());
        m_form = std::make_unique<TMainForm>(std::make_unique<MemoryCredentialStore>());
        m_form->TabControlRibbon->setEnabled(true);
        m_form->show();
        // No sign-in: showing the window starts it through this timer.
        m_form->TimerAfterShow->stop();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }
    void cleanupTestCase()
    {
        // The window goes before the data module it was built on.
        m_form.reset();
        m_module.reset();
    }

    void captionsShowWhole()
    {
        QStringList cut;
        int buttons = 0;
        for (int page = 0; page < m_form->TabControlRibbon->count(); ++page) {
            // The page is made current first so its buttons are laid out at their real size before
            // being grabbed.
            m_form->TabControlRibbon->setCurrentIndex(page);
            for (TRibbonButton *button : m_form->TabControlRibbon->widget(page)->findChildren<TRibbonButton *>()) {
                ++buttons;
                const QString caption = button->defaultAction()->text();
                if (button->text() != caption)
                    cut << QStringLiteral("%1 shows \"%2\"").arg(caption, button->text());
                const QImage image = button->grab().toImage();
                // The grab is in device pixels, so the logical text rectangle is scaled. With text
                // spanning x 10 to 49 at scale 1.5, area runs from qRound(15) = 15 to qRound(50 ×
                // 1.5) − 1 = 74, the last device pixel inside it.
                const qreal scale = image.devicePixelRatio();
                const QRect text = button->textRect();
                const QRect area(QPoint(qRound(text.left() * scale), qRound(text.top() * scale)),
                                 QPoint(qRound((text.right() + 1) * scale) - 1, qRound((text.bottom() + 1) * scale) - 1));
                const QStringList edges = inkedEdges(image, area);
                if (!edges.isEmpty())
                    cut << QStringLiteral("%1 cut at %2").arg(caption, edges.join(QLatin1Char(',')));
            }
        }
        // Requiring at least ten buttons keeps a walk that found no buttons from passing.
        QVERIFY(buttons >= 10);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    }
};

QTEST_MAIN(TestRibbon)
#include "tst_ribbon.moc"

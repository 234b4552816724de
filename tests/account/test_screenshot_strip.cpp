/*
 * Checks the widget that shows the attached screenshots as square thumbnails with an add button.
 * Tests change MyHomePageState through setState and then look up the strip's children by object
 * name to see whether they followed. One test works the other way, clicking a remove button and
 * reading the state. The picture scaling is also tested alone through the static thumbnail
 * function, with files written to a temporary folder.
 */
#include "account/screenshot_strip.h"
#include "common/debug_console.h"
#include "support/test_workspace.h"
#include "workspace/my_home_page_state.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace tavrin;
using namespace tavrin::test;

class TestScreenshotStrip : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { console::setEchoToStandardError(false); }

    void thumbnailsFollowTheAttachments()
    {
        QTemporaryDir dir;
        const QString wide = dir.filePath(u"screenshot_1.png"_qs);
        // Twice as wide as high: to cover a 60 by 60 square it is scaled to 120 by 60, and half of
        // its width is cut away.
        QImage image(200, 100, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QVERIFY(image.save(wide));
        const QString broken = makeFile(dir.filePath(u"screenshot_2.png"_qs), "not an image");

        TestWorkspace workspace;
        MyHomePageState& state = workspace.startOn(dir.path());
        ScreenshotStrip strip(state, nullptr);
        strip.resize(300, 200);
        // The strip has to be shown, because isVisible is false for a child of a hidden parent
        // whatever its own setting.
        strip.show();
        QCOMPARE(strip.findChild<QLabel*>(u"screenshotLabel"_qs)->text(), u"截图说明 (最多 5 张):"_qs);
        QVERIFY(strip.findChild<QLabel*>(u"noScreenshotsLabel"_qs)->isVisible());

        // The labels are checked straight after this call, so the strip must update within
        // setState and not on a later turn of the event loop.
        state.setState([&] { state.screenshotPaths = {wide, broken}; });
        QVERIFY(!strip.findChild<QLabel*>(u"noScreenshotsLabel"_qs)->isVisible());
        const QList<QLabel*> tiles = strip.findChildren<QLabel*>(u"screenshotThumbnail"_qs);
        QCOMPARE(tiles.size(), 2);
        QCOMPARE(tiles[0]->size(), QSize(60, 60));
        // The picture is cropped to fill the square; an unreadable file becomes a light red tile.
        const QImage shown = tiles[0]->pixmap().toImage();
        // The middle is computed from the image's own size, since a pixmap can hold more than 60
        // pixels a side on a high-density screen.
        QCOMPARE(QColor(shown.pixel(shown.width() / 2, shown.height() / 2)), QColor(Qt::blue));
        const QImage error = tiles[1]->pixmap().toImage();
        QCOMPARE(QColor(error.pixel(3, error.height() / 2)), QColor(0xFF, 0xCD, 0xD2));

        auto* remove = tiles[1]->findChild<QToolButton*>(u"removeScreenshotButton"_qs);
        QCOMPARE(remove->toolTip(), u"移除截图"_qs);
        QTest::mouseClick(remove, Qt::LeftButton);
        // The removal needs the event loop to run before its result can be read.
        TestWorkspace::settle();
        QCOMPARE(state.screenshotPaths, QStringList{wide});
    }

    void aThumbnailShowsThePicturesColoursInEveryPixelFormat_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("true colour") << int(QImage::Format_RGB32);
        QTest::newRow("one-bit palette") << int(QImage::Format_Mono);
        QTest::newRow("eight-bit palette") << int(QImage::Format_Indexed8);
        QTest::newRow("grey") << int(QImage::Format_Grayscale8);
    }
    void aThumbnailShowsThePicturesColoursInEveryPixelFormat()
    {
        QFETCH(int, format);
        const bool grey = format == QImage::Format_Grayscale8;
        // A grey image cannot hold red, so that row uses a colour with equal channels, which
        // survives the conversion unchanged.
        const QColor colour = grey ? QColor(0x80, 0x80, 0x80) : QColor(Qt::red);
        QImage image(200, 150, QImage::Format_RGB32);
        image.fill(colour);
        // The palette formats get an explicit table of the colour and black. Without it a one-bit
        // image would be reduced to black and white and the red would be lost before the test
        // began.
        if (format == QImage::Format_Mono || format == QImage::Format_Indexed8)
            image = image.convertToFormat(QImage::Format(format), QList<QRgb>{colour.rgb(), qRgb(0, 0, 0)});
        else
            image = image.convertToFormat(QImage::Format(format));
        QCOMPARE(int(image.format()), format);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"screenshot_1.png"_qs);
        QVERIFY(image.save(path));

        const QImage shown = ScreenshotStrip::thumbnail(path, 60, 1.0).toImage();
        QCOMPARE(shown.size(), QSize(60, 60));
        QCOMPARE(QColor(shown.pixel(30, 30)), colour);
        // This point tells filling from fitting. Fitted inside the square, a 200 by 150 picture
        // would be 60 by 45 and leave bands of 7.5 pixels above and below, and row 5 would fall in
        // the upper one.
        QCOMPARE(QColor(shown.pixel(30, 5)), colour);
    }

    // Adding is possible below five attachments and while nothing is being generated; four and
    // five are the two sides of the limit.
    void theAddButtonsEnabledRule_data()
    {
        QTest::addColumn<int>("attached");
        QTest::addColumn<bool>("generating");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("none") << 0 << false << true;
        QTest::newRow("four") << 4 << false << true;
        QTest::newRow("five") << 5 << false << false;
        QTest::newRow("generating") << 0 << true << false;
    }
    void theAddButtonsEnabledRule()
    {
        QFETCH(int, attached);
        QFETCH(bool, generating);
        QFETCH(bool, enabled);
        TestWorkspace workspace;
        // No project folder is opened, so the button's state must not depend on having one.
        MyHomePageState& state = workspace.start();
        ScreenshotStrip strip(state, nullptr);
        state.setState([&] {
            for (int i = 0; i < attached; ++i)
                state.screenshotPaths.append(u"/nowhere/"_qs + QString::number(i));
            state.isGenerating = generating;
        });
        auto* add = strip.findChild<QPushButton*>(u"addScreenshotButton"_qs);
        QCOMPARE(add->text(), u"添加截图"_qs);
        QCOMPARE(add->isEnabled(), enabled);
        // The limit of five does not touch the remove buttons: with five attached they stay
        // enabled while the add button is off.
        for (QToolButton* remove : strip.findChildren<QToolButton*>(u"removeScreenshotButton"_qs))
            QCOMPARE(remove->isEnabled(), !generating);
    }
};

QTEST_MAIN(TestScreenshotStrip)
#include "test_screenshot_strip.moc"

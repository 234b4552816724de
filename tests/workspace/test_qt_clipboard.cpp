/*
 * Puts UTF-8 bytes on the real clipboard through the Qt platform services and reads them back as
 * text, as two MIME types and by pasting into a line edit.
 */
#include "workspace/qt_platform_services.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>

using namespace tavrin;

class TestQtClipboard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aUtf8TextReachesTheClipboardAsPlainText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The literal is split before "end" because the escape \xA0 would otherwise take in the
        // "e" as another hex digit.
        QTest::newRow("Chinese, an emoji and a no-break space") << QByteArray("生成的提示词 \xF0\x9F\x98\x80\xC2\xA0"
                                                                              "end");
        // The length is passed explicitly, since without it the array would stop at the NUL after
        // "two".
        QTest::newRow("CR LF line ends and a NUL") << QByteArray("one\r\ntwo\0three\r\n", 17);
        // One line is 34 bytes, so this is 3.4 million bytes.
        QTest::newRow("several megabytes") << QByteArray("// 计算每个文件的校验和\n").repeated(100'000);
    }

    // What the prompt viewer copies: the text that other programs and this one paste is the
    // one that setClipboardText would have put there.
    void aUtf8TextReachesTheClipboardAsPlainText()
    {
        QFETCH(QByteArray, bytes);
        QtPlatformServices platform;
        const QString text = QString::fromUtf8(bytes);
        platform.setClipboardUtf8(bytes);
        const QClipboard* clipboard = QGuiApplication::clipboard();
        QVERIFY(clipboard->mimeData()->hasText());
        QCOMPARE(clipboard->text(), text);
        QVERIFY(clipboard->mimeData()->data(u"text/plain"_qs) == bytes);
        QVERIFY(clipboard->mimeData()->data(u"text/plain;charset=utf-8"_qs) == bytes);

        // The same text set as a QString must offer the same bytes.
        platform.setClipboardText(text);
        QCOMPARE(clipboard->text(), text);
        QVERIFY(clipboard->mimeData()->data(u"text/plain"_qs) == bytes);
    }

    void aPasteInTheProgramGetsTheText()
    {
        QtPlatformServices platform;
        platform.setClipboardUtf8("编辑提示词 \xF0\x9F\x98\x80");
        QLineEdit field;
        field.paste();
        QCOMPARE(field.text(), u"编辑提示词 \U0001F600"_qs);
    }
};

// The clipboard and QLineEdit need a GUI application.
QTEST_MAIN(TestQtClipboard)
#include "test_qt_clipboard.moc"

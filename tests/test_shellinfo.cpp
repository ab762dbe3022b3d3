/*
 * Tests desktop::describeFile and desktop::shellIcon against files and folders written into a
 * temporary folder. describeFile fills a ShellFileInfo with a display name, a type name and an
 * icon name, or returns false and leaves the record as it was when the path cannot be described.
 * shellIcon turns that icon name into a drawn pixmap and falls back to a type family's generic
 * icon when the theme lacks the exact name. initTestCase must run desktop::setupIconTheme first,
 * because every icon check depends on the theme it sets up.
 */
#include <QDir>
#include <QIcon>
#include <QTest>

#include "platform/desktop/icontheme.h"
#include "platform/desktop/shellinfo.h"
#include "testsupport.h"

using desktop::ShellFileInfo;

namespace {

// A RIFF header announcing PCM sound with no samples.
QByteArray wavBytes() {
    return "RIFF" + QByteArray::fromHex("24000000") + "WAVE" + "fmt " +
           QByteArray::fromHex(
               "10000000"
               "0100"
               "0100"
               "44ac0000"
               "88580100"
               "0200"
               "1000") +
           "data" + QByteArray::fromHex("00000000");
}

// A standard MIDI file with one empty track.
QByteArray midiBytes() {
    return "MThd" +
           QByteArray::fromHex(
               "00000006"
               "0000"
               "0001"
               "0060") +
           "MTrk" +
           QByteArray::fromHex(
               "00000004"
               "00ff2f00");
}

// A real 16 by 16 JPEG from testsupport's encoder, used both under .jpg names and under a name
// with no suffix.
QByteArray jpegBytes() {
    return testsupport::encodeImage(testsupport::patternImage(16, 16), "JPG");
}

// Counts the pixels whose "alpha above zero" test equals the flag: with false only fully clear
// pixels count, with true any pixel with alpha 1 to 255 does, so a half-transparent edge pixel
// counts as painted.
int pixelsWithAlpha(const QImage& image, bool opaque) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += (qAlpha(image.pixel(x, y)) > 0) == opaque;
    return count;
}

// A drawn icon: exactly the asked size, with both see-through and painted pixels.
void verifyIcon(const QPixmap& pixmap, int size) {
    QVERIFY(!pixmap.isNull());
    QCOMPARE(pixmap.size(), QSize(size, size));
    const QImage image = pixmap.toImage();
    // Without an alpha channel every pixel reads as fully opaque, and the count of clear pixels
    // below would always be zero.
    QVERIFY(image.hasAlphaChannel());
    QVERIFY(pixelsWithAlpha(image, false) > 0);
    QVERIFY(pixelsWithAlpha(image, true) > 0);
}

// Compares only the three described fields; it lets a whole record be checked with QVERIFY, since
// QCOMPARE would need a printable form of the type.
bool operator==(const ShellFileInfo& a, const ShellFileInfo& b) {
    return a.displayName == b.displayName && a.typeName == b.typeName && a.iconName == b.iconName;
}

}  // namespace

class TestShellInfo : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    // The theme is set up once here; iconThemeIsFoundWithoutADesktop and every shellIcon call
    // below rely on it.
    void initTestCase() {
        QVERIFY(dir_.isValid());
        desktop::setupIconTheme();
    }

    // Offscreen, Qt knows no icon folders and no theme of its own.
    void iconThemeIsFoundWithoutADesktop() {
        QCOMPARE(QIcon::themeName(), QStringLiteral("Adwaita"));
        QVERIFY(QIcon::themeSearchPaths().contains(QStringLiteral("/usr/share/icons")));
        QVERIFY(QIcon::hasThemeIcon(QStringLiteral("image-x-generic")));
    }

    void describesFiles_data() {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("typeName");
        QTest::addColumn<QString>("iconName");
        const QString image = "image-x-generic", audio = "audio-x-generic";
        const QByteArray bmp = testsupport::encodeImage(testsupport::patternImage(8, 8), "BMP");
        QTest::newRow("jpeg") << "photo.jpg" << jpegBytes() << "JPEG image" << image;
        QTest::newRow("upper-case suffix") << "PHOTO.JPG" << jpegBytes() << "JPEG image" << image;
        QTest::newRow("wav") << "sound.wav" << wavBytes() << "WAV audio" << audio;
        QTest::newRow("midi") << "tune.mid" << midiBytes() << "MIDI audio" << audio;
        QTest::newRow("bmp") << "picture.bmp" << bmp << "Windows BMP image" << image;
        QTest::newRow("bmp named .dib") << "picture.dib" << bmp << "Windows BMP image" << image;
        // With a known suffix the name decides the type even when the bytes are plain text; the
        // next row shows that the content decides only when the name has no suffix.
        QTest::newRow("name wins over content")
            << "notes.jpg" << QByteArray("plain words\n") << "JPEG image" << image;
        QTest::newRow("content when the name says nothing")
            << "snapshot" << jpegBytes() << "JPEG image" << image;
    }
    void describesFiles() {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, typeName);
        QFETCH(QString, iconName);
        // Each file goes under "files/" in the temporary folder, yet the display name must be the
        // bare file name, not the path.
        const QString path = testsupport::writeFile(dir_.path(), "files/" + fileName, bytes);
        ShellFileInfo record;
        QVERIFY(desktop::describeFile(path, record));
        QCOMPARE(record.displayName, fileName);
        QCOMPARE(record.typeName, typeName);
        QCOMPARE(record.iconName, iconName);
        // shellIcon is called without a size here, so its default must give a 32 by 32 pixmap.
        verifyIcon(desktop::shellIcon(record), 32);
    }

    void describesFolders_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("displayName");
        const QString folder = testsupport::makeFolder(dir_.path(), "Holiday Pictures");
        QTest::newRow("folder") << folder << "Holiday Pictures";
        // A trailing slash must not empty the display name, and the root folder, which has no last
        // part, is shown as "/" itself.
        QTest::newRow("trailing slash") << folder + "/"
                                        << "Holiday Pictures";
        QTest::newRow("root") << "/"
                              << "/";
    }
    void describesFolders() {
        QFETCH(QString, path);
        QFETCH(QString, displayName);
        ShellFileInfo record;
        QVERIFY(desktop::describeFile(path, record));
        QCOMPARE(record.displayName, displayName);
        QCOMPARE(record.typeName, QStringLiteral("Folder"));
        QCOMPARE(record.iconName, QStringLiteral("inode-directory"));
        verifyIcon(desktop::shellIcon(record), 32);
    }

    // The panel shows the previous description again when the path cannot be described.
    void undescribablePathLeavesTheRecordAlone_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("empty") << QString();
        QTest::newRow("missing file") << QDir(dir_.path()).filePath("absent.wav");
        QTest::newRow("missing folder") << QDir(dir_.path()).filePath("gone/absent.wav");
    }
    void undescribablePathLeavesTheRecordAlone() {
        QFETCH(QString, path);
        // A filled record stands in for the panel's last description; a failing call must not
        // clear or partly overwrite any field.
        const ShellFileInfo previous{"earlier.jpg", "JPEG image", "image-x-generic"};
        ShellFileInfo record = previous;
        QVERIFY(!desktop::describeFile(path, record));
        QVERIFY(record == previous);
    }

    void iconFallsBackToTheTypeFamily_data() {
        QTest::addColumn<QString>("iconName");
        QTest::addColumn<QString>("drawnAs");
        QTest::addColumn<int>("size");
        // The part before the first dash picks the family; a family with no generic icon of its
        // own, and an empty name, both draw as text-x-generic.
        QTest::newRow("image type the theme lacks") << "image-x-made-up"
                                                    << "image-x-generic" << 32;
        QTest::newRow("audio type the theme lacks") << "audio-x-made-up"
                                                    << "audio-x-generic" << 32;
        QTest::newRow("unknown family") << "made-up-thing"
                                        << "text-x-generic" << 32;
        QTest::newRow("no name at all") << ""
                                        << "text-x-generic" << 32;
        QTest::newRow("larger size") << "video-x-made-up"
                                     << "video-x-generic" << 48;
    }
    void iconFallsBackToTheTypeFamily() {
        QFETCH(QString, iconName);
        QFETCH(QString, drawnAs);
        QFETCH(int, size);
        const QPixmap fallback = desktop::shellIcon(ShellFileInfo{"x", "y", iconName}, size);
        verifyIcon(fallback, size);
        // Images are compared pixel by pixel, so the fallback must be the very same drawing as the
        // named generic icon, not just one of the same size.
        QCOMPARE(fallback.toImage(), desktop::shellIcon(ShellFileInfo{"x", "y", drawnAs}, size).toImage());
    }
};

QTEST_MAIN(TestShellInfo)
#include "test_shellinfo.moc"

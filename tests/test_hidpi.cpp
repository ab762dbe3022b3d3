// Pictures on a screen of more device pixels than layout pixels (QT_SCALE_FACTOR=2, and
// 1.5 in a child): the preview, the viewer at every zoom and the full-screen view hold
// one picture pixel per device pixel, up to the picture's natural size, so stripes one
// device pixel wide survive; the layout itself stays in twips.

#include <QCheckBox>
#include <QPainter>
#include <QProcess>
#include <QtTest>

#include "app/form1.h"
#include "app/windows.h"
#include "mainwindow.h"
#include "metafilewriter.h"
#include "platform/controls/dirlistbox.h"
#include "platform/controls/filelistbox.h"
#include "platform/controls/imagecontrol.h"
#include "testsupport.h"
#include "viewer/form6.h"

using namespace testsupport;

namespace {

// Black and white columns `width` pixels wide.
QImage stripes(QSize size, int width) {
    QImage image(size, QImage::Format_RGB32);
    for (int x = 0; x < size.width(); ++x) {
        const QRgb colour = (x / width) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
        for (int y = 0; y < size.height(); ++y) image.setPixel(x, y, colour);
    }
    return image;
}

QSize device(QSize logical, qreal ratio) {
    return QSize(qRound(logical.width() * ratio), qRound(logical.height() * ratio));
}

// How far apart neighbouring device pixels of one row are, on average: near 255 for
// stripes one device pixel wide, near 0 where they were decoded at layout pixels and
// blurred to grey.
double columnContrast(const QImage& shown, int row, int from, int to) {
    double sum = 0;
    for (int x = from; x < to; ++x) sum += qAbs(qGray(shown.pixel(x + 1, row)) - qGray(shown.pixel(x, row)));
    return sum / (to - from);
}

}  // namespace

class HiDpiTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        folder_ = std::make_unique<QTemporaryDir>();
        main_ = startFennora(QString(), 1024, 768).main;
        main_->show();
        QVERIFY(QTest::qWaitForWindowExposed(main_));
        ratio_ = main_->devicePixelRatioF();
        QVERIFY2(ratio_ > 1, "run with QT_SCALE_FACTOR above 1");
        main_->panes[0].dir->setPath(folder_->path());
    }
    void cleanup() { discardFennora(); }

    void theStretchedViewerHoldsDevicePixels_data();
    void theStretchedViewerHoldsDevicePixels();
    void aMetafileIsDrawnAtDevicePixelsAtEveryZoom();
    void thePreviewAndTheFullScreenViewHoldDevicePixels();
    void atAFractionalRatio();

private:
    void select(const QString& name) {
        main_->panes[0].file->Refresh();
        main_->panes[0].file->setFileName(name);
        QCOMPARE(main_->panes[0].file->FileName(), name);
    }
    std::unique_ptr<QTemporaryDir> folder_;
    Form1* main_ = nullptr;
    qreal ratio_ = 1;
};

void HiDpiTest::theStretchedViewerHoldsDevicePixels_data() {
    QTest::addColumn<int>("scale");  // the picture's size against the shown device pixels
    QTest::newRow("as large as the device pixels shown") << 1;
    QTest::newRow("twice as large: decoded down to them") << 2;
}

void HiDpiTest::theStretchedViewerHoldsDevicePixels() {
    QFETCH(int, scale);
    const QSize shown = device(QSize(301, 237), ratio_);
    writeFile(folder_->path(), "s.bmp", encodeImage(stripes(shown * scale, scale), "BMP"));
    select("s.bmp");
    main_->Check1->setChecked(true);
    main_->ShowInViewer(true);
    QTRY_VERIFY(!main_->Image3->isDecoding());
    QCOMPARE(main_->Image3->size(), QSize(301, 237));  // the layout is unchanged
    QCOMPARE(main_->Image3->picture().size(), shown);
    const QImage grabbed = main_->Image3->grab().toImage();
    QCOMPARE(grabbed.size(), shown);
    const double contrast = columnContrast(grabbed, shown.height() / 2, 10, shown.width() - 10);
    QVERIFY2(contrast > 200, qPrintable(QString::number(contrast)));
}

void HiDpiTest::aMetafileIsDrawnAtDevicePixelsAtEveryZoom() {
    EmfWriter writer(QSize(200, 160));
    writer.nullPen();
    writer.brush(Qt::red);
    writer.rectangle(QRect(0, 0, 100, 160));
    writer.brush(Qt::blue);
    writer.rectangle(QRect(100, 0, 100, 160));
    writeFile(folder_->path(), "d.emf", writer.finish());
    select("d.emf");
    main_->ShowInViewer(true);
    QTRY_VERIFY(!main_->Image3->isDecoding());
    QCOMPARE(main_->Image3->picture().size(), device(QSize(200, 160), ratio_));
    for (int zoom = 0; zoom < 3; ++zoom) {
        main_->TesselButton2_Click();
        QTRY_VERIFY(!main_->Image3->isDecoding());
        const QSize wanted = device(main_->Image3->size(), ratio_);
        QCOMPARE(main_->Image3->picture().size(), wanted);
        // The edge between the halves stays one device pixel sharp.
        const QImage grabbed = main_->Image3->grab().toImage();
        const int middle = grabbed.width() / 2, row = grabbed.height() / 2;
        QCOMPARE(QColor(grabbed.pixel(middle - 2, row)), QColor(Qt::red));
        QCOMPARE(QColor(grabbed.pixel(middle + 2, row)), QColor(Qt::blue));
    }
}

void HiDpiTest::thePreviewAndTheFullScreenViewHoldDevicePixels() {
    const QSize previewShown = device(main_->Image2->contentsRect().size(), ratio_);
    writeFile(folder_->path(), "big.bmp", encodeImage(stripes(QSize(2000, 1500), 1), "BMP"));
    writeFile(folder_->path(), "tiny.bmp", encodeImage(stripes(QSize(20, 10), 1), "BMP"));
    select("tiny.bmp");
    main_->File1_Click();
    // Smaller than the preview: decoded whole, never blown up by the decoder.
    QTRY_COMPARE(main_->Image2->picture().size(), QSize(20, 10));
    select("big.bmp");
    main_->File1_Click();
    QTRY_COMPARE(main_->Image2->picture().size(), previewShown);

    main_->Check1->setChecked(true);
    main_->ShowInViewer(true);
    main_->TesselButton10_Click();
    auto* full = qobject_cast<Form6*>(Windows::instance().get(Window::Form6));
    QVERIFY(full);
    QVERIFY(QTest::qWaitForWindowExposed(full));
    QTRY_VERIFY(!full->full->isDecoding());
    const QSize fullShown = device(full->full->size(), ratio_);
    if (fullShown.width() < 2000 && fullShown.height() < 1500) {
        QCOMPARE(full->full->picture().size(), fullShown);
        QCOMPARE(full->full->picture().devicePixelRatio(), ratio_);
    } else {
        QCOMPARE(full->full->picture().size(), QSize(2000, 1500));  // never beyond its natural size
    }
}

// The same checks in a child at a ratio that is no whole number.
void HiDpiTest::atAFractionalRatio() {
    if (qgetenv("QT_SCALE_FACTOR") != "2") QSKIP("runs from the ratio-2 run");
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_SCALE_FACTOR", "1.5");
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"theStretchedViewerHoldsDevicePixels", "aMetafileIsDrawnAtDevicePixelsAtEveryZoom",
                 "thePreviewAndTheFullScreenViewHoldDevicePixels"});
    QVERIFY(child.waitForFinished(120000));
    QVERIFY2(child.exitCode() == 0, child.readAll().constData());
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR")) qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    HiDpiTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_hidpi.moc"

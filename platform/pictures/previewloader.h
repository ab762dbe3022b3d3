#pragma once
// Decodes the Image tab's preview away from the GUI thread, so that moving through a
// folder of large photographs with the arrow keys never waits for a decode.

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>

namespace pictures {

class PreviewLoader : public QObject {
    Q_OBJECT
public:
    explicit PreviewLoader(QObject* parent = nullptr);
    ~PreviewLoader() override;

    // One decode runs at a time and every decode that runs is reported, so a held
    // arrow key shows a new picture each time a decode ends; of the requests made
    // meanwhile only the latest is decoded next, the others never are.
    // The decode size is in device pixels; a smaller picture is decoded whole.
    void request(const QString& path, QSize decodeSize);

    // A decode still running after this long is abandoned: its picture is reported
    // as no picture and the next request goes ahead without waiting for it.
    void setTimeLimit(std::chrono::milliseconds limit);

    static constexpr std::chrono::milliseconds DefaultTimeLimit{10000};

signals:
    void loaded(const QString& path, const QImage& image);
    void failed(const QString& path, const QString& message);  // the caller keeps its previous picture

private:
    struct Job {
        QString path;
        QSize decodeSize;
    };
    struct Outcome {
        quint64 serial;
        QString path;
        QImage image;
        QString failure;
    };
    struct Link;

    static Outcome decode(quint64 serial, const Job& job);
    void startPending();
    void finishDecode(const Outcome& outcome);
    void abandonDecode();
    void report(const Outcome& outcome);

    std::shared_ptr<Link> link_;
    QTimer deadline_;
    quint64 serial_ = 0;  // the running decode's; a result with another number is stale
    bool decoding_ = false;
    QString decodingPath_;
    std::optional<Job> pending_;
};

}  // namespace pictures

#pragma once
// Decodes the Image tab's preview away from the GUI thread, so that moving through a
// folder of large photographs with the arrow keys never waits for a decode.

#include <QFutureWatcher>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <optional>

namespace platform {

class PreviewLoader : public QObject {
    Q_OBJECT
public:
    explicit PreviewLoader(QObject* parent = nullptr);

    // The latest request wins: a picture is reported only when no newer request came
    // in while it was decoded, and requests overtaken before their turn are never
    // decoded at all.
    void request(const QString& path, QSize decodeSize);

signals:
    void loaded(const QString& path, const QImage& image);
    void failed(const QString& path, const QString& message);  // the caller keeps its previous picture

private:
    struct Job {
        QString path;
        QSize decodeSize;
    };
    struct Outcome {
        QString path;
        QImage image;
        QString failure;
    };

    static Outcome decode(const Job& job);
    void startPending();
    void finishDecode();

    QFutureWatcher<Outcome> watcher_;
    bool decoding_ = false;
    std::optional<Job> pending_;
};

}  // namespace platform

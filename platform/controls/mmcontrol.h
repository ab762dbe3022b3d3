#pragma once
// The multimedia device control: a hidden control that opens one media file at a
// time and plays it, driven by property assignments and command words. Each control
// owns one media pipeline per opened file, and a video window while a video is open.
//
// Time formats: 0 counts milliseconds; 2 counts seventy-fifths of a second. Both are
// linear, so Position / Length is always the played fraction.

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

#include "platform/media/pipeline.h"

namespace controls {

class VideoWindow;

class MMControl : public QObject {
    Q_OBJECT
public:
    enum class Mode { NotOpen, Stopped, Playing, Ended };

    // name is the control's own name ("MMControl1"); it replaces "{device}" in the
    // FENNORA_AUDIO_SINK description so that devices playing together write apart.
    explicit MMControl(const QString& name, QObject* parent = nullptr);
    ~MMControl() override;

    // Music and sound devices never build a video branch.
    void setAudioOnly(bool audioOnly) { audioOnly_ = audioOnly; }

    QString DeviceType() const { return deviceType_; }
    void setDeviceType(const QString& type) { deviceType_ = type; }
    QString FileName() const { return fileName_; }
    void setFileName(const QString& path) { fileName_ = path; }
    bool Wait() const { return wait_; }
    void setWait(bool wait) { wait_ = wait; }
    bool Shareable() const { return shareable_; }
    void setShareable(bool shareable) { shareable_ = shareable; }
    bool Notify() const { return notify_; }
    void setNotify(bool notify) { notify_ = notify; }
    qint32 TimeFormat() const { return timeFormat_; }
    void setTimeFormat(qint32 format);  // 0 or 2; anything else fails

    // Carries out a command word, letter case ignored: Open, Play, Stop, Close,
    // Unload. Fails with base::PlatformError.
    void setCommand(const QString& word);

    qint32 Length() const;    // fails when no file is open
    qint64 lengthMs() const;  // the open file's length in milliseconds, whatever the format; 0 unknown
    qint32 Position() const;  // 0 when no file is open, before the first Play, and after the end
    Mode mode() const { return mode_; }
    bool canMove() const { return mode_ == Mode::Playing; }
    QString objectNameForSink() const { return name_; }

    // The window a video plays in, while one is open (null otherwise).
    VideoWindow* videoWindow() const;

signals:
    // Playback came to its end (code 1) or stopped on a decoding failure (code 4).
    void Done(int notifyCode);
    // The mode changed: opened, playing, stopped, ended, closed.
    void StatusUpdate();
    // The user closed the video window.
    void WindowClosed();

private:
    void open();
    void play();
    void stop();
    void close();
    void onEndOfStream(quint64 generation, bool failed);
    void onFrame(quint64 generation);
    void setMode(Mode mode);
    qint64 toUnits(qint64 nanoseconds) const;

    QString name_;
    QString deviceType_, fileName_;
    bool wait_ = true, shareable_ = false, notify_ = false, audioOnly_ = false;
    qint32 timeFormat_ = 0;
    Mode mode_ = Mode::NotOpen;
    bool played_ = false;     // since Open
    quint64 generation_ = 0;  // one per Open: messages of an older file are dropped
    std::unique_ptr<media::Pipeline> pipeline_;
    QPointer<VideoWindow> window_;
};

}  // namespace controls

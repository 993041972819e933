#pragma once

#include "lib/base/clock.h"
#include "lib/base/completer.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <qcorotask.h>

#include <chrono>
#include <optional>

struct mpv_handle;
struct mpv_render_context;
struct mpv_event_property;

namespace quillo {

// A player's video parameters: the decoded size, the display size (when
// known, 0 otherwise) and the rotation tag in degrees.
struct MpvVideoParams {
    qint64 width = 0;
    qint64 height = 0;
    qint64 displayWidth = 0;
    qint64 displayHeight = 0;
    qint64 rotate = 0;

    // The display size when set, else the decoded size, turned by a
    // rotation of 90 or 270 degrees (either sign).
    qint64 shownWidth() const;
    qint64 shownHeight() const;
};

struct MpvPlayerOptions {
    // No audio output at all: nothing is heard and no audio device is opened
    // (the hidden players that only read a video).
    bool silent = false;
    // Timers of the waits; the app's clock when null.
    Clock* clock = nullptr;
};

// A wait of the player that ran out of time.
class MpvTimeout : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One libmpv player of the app: the chat video player, the camera clip
// preview and the thumbnail extractor use it. Frames come through libmpv's
// software render API (nothing is shown by libmpv itself). The player reads
// no configuration, scripts, input bindings or youtube-dl, and opens only
// local files and http(s) URLs: messages carry the sources. Events arrive on
// the UI thread as signals. Log tag "[MpvPlayer]".
class MpvPlayer : public QObject {
    Q_OBJECT
public:
    explicit MpvPlayer(MpvPlayerOptions options = {}, QObject* parent = nullptr);
    // Disposes without waiting when dispose() was not awaited.
    ~MpvPlayer() override;

    // Whether the player may be given this source.
    static bool isAllowedSource(const QString& source);

    // Creates and initializes the player (libmpv opened on first use).
    QCoro::Task<void> start(std::chrono::milliseconds timeout);
    // Loads the source; completes once it is loaded, fails on a refused or
    // undecodable source.
    QCoro::Task<void> open(QString source, bool autoplay, std::chrono::milliseconds timeout);
    void play();
    QCoro::Task<void> pause(std::chrono::milliseconds timeout);
    QCoro::Task<void> seek(std::chrono::milliseconds position, std::chrono::milliseconds timeout);
    void setVolume(int percent);
    // The current frame as JPEG bytes; empty while no frame is there yet.
    QCoro::Task<QByteArray> screenshot(std::chrono::milliseconds timeout);
    // The newest frame as the software renderer draws it (turned by the
    // rotation tag); null before the first frame.
    QImage currentFrame();
    // Ends the player on a worker; a time-out leaves it to end there.
    QCoro::Task<void> dispose(std::chrono::milliseconds timeout);

    bool isStarted() const { return handle_ != nullptr; }
    MpvVideoParams videoParams() const { return params_; }
    // In microseconds; 0 while unknown.
    qint64 durationMicros() const { return durationMicros_; }
    qint64 positionMicros() const { return positionMicros_; }
    bool isPaused() const { return paused_; }

signals:
    void playing(bool playing);
    void position(qint64 micros);
    void duration(qint64 micros);
    void videoParamsChanged(const quillo::MpvVideoParams& params);
    void completed();
    void error(const QString& message);
    // A new frame can be drawn (currentFrame).
    void frameAvailable();

private:
    class Relay;
    void drainEvents();
    void onFrameReady();
    void readVideoParams(const mpv_event_property& property);
    QImage renderFrame();
    QCoro::Task<void> waitWithin(Completer<void> done, std::chrono::milliseconds timeout, QString what);
    Clock& clock() const;
    void destroyNow();

    MpvPlayerOptions options_;
    mpv_handle* handle_ = nullptr;
    mpv_render_context* render_ = nullptr;
    Relay* relay_ = nullptr;
    bool frameReady_ = false;
    bool loaded_ = false;
    bool paused_ = false;
    MpvVideoParams params_;
    qint64 rotation_ = 0;
    qint64 durationMicros_ = 0;
    qint64 positionMicros_ = 0;
    std::optional<Completer<void>> opening_;
    std::optional<Completer<void>> pausing_;
    QHash<quint64, Completer<void>> commands_;
    quint64 nextCommand_ = 100;
    std::optional<Completer<void>> frame_;
};

}  // namespace quillo

#pragma once

#include <QObject>
#include <QString>
#include <qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace quillo {

class Clock;
class MpvPlayer;

// The clip player's state; replaced on every change, never changed in place.
struct ClipPlaybackState {
    qint64 positionMicros = 0;
    qint64 durationMicros = 0;
    bool playing = false;
    bool completed = false;
    bool ready = false;
    std::optional<QString> error;
    bool operator==(const ClipPlaybackState&) const = default;
};

// The small player of the camera's clip review, on the app's libmpv player:
// open a local file without playing, play, pause, seek and the player's
// events folded into one state. Nothing happens once it is disposed. Log tag
// "[CameraVideoPreview]".
class CameraClipPlayer : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kTimeout{8000};
    explicit CameraClipPlayer(Clock* clock = nullptr, QObject* parent = nullptr);
    ~CameraClipPlayer() override;

    const ClipPlaybackState& state() const { return state_; }
    bool disposed() const { return disposed_; }
    MpvPlayer* player() const { return player_.get(); }

    QCoro::Task<void> open(QString path);
    QCoro::Task<void> play();
    QCoro::Task<void> pause();
    QCoro::Task<void> seek(qint64 positionMicros);
    QCoro::Task<void> dispose();

signals:
    void stateChanged(const quillo::ClipPlaybackState& state);

private:
    void setState(ClipPlaybackState state);
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::unique_ptr<MpvPlayer> player_;
    ClipPlaybackState state_;
    bool disposed_ = false;
};

// "0:07", "12:34", "1:02:03"; a negative time reads "0:00". Whole seconds.
QString formatClipTime(qint64 micros);

}  // namespace quillo

/*
 * Wraps an MpvPlayer and folds its signals and the callers' commands into one ClipPlaybackState,
 * and formats clip times for display. Signal handlers copy the current state, change the fields
 * they know about and pass the copy to setState, which emits stateChanged if something differs.
 * open resets the state and marks it ready at the end, while seek publishes its target before the
 * player moves. Commands and handlers test disposed_ first.
 */
#include "lib/media/camera_clip_player.h"

#include "lib/base/logger.h"
#include "lib/media/mpv_player.h"

namespace quillo {

QString formatClipTime(qint64 micros)
{
    // Fractions are dropped, not rounded: 754'900'000 becomes 754 seconds and reads "12:34".
    // Minutes are padded once there is a full hour: 3'723'000'000 gives "1:02:03".
    const qint64 total = std::max<qint64>(0, micros) / 1'000'000;
    const qint64 hours = total / 3600;
    const qint64 minutes = (total % 3600) / 60;
    const qint64 seconds = total % 60;
    if (hours > 0)
        return QStringLiteral("%1:%2:%3")
            .arg(hours)
            .arg(minutes, 2, 10, QLatin1Char('0'))
            .arg(seconds, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(minutes).arg(seconds, 2, 10, QLatin1Char('0'));
}

CameraClipPlayer::CameraClipPlayer(Clock* clock, QObject* parent) : QObject(parent)
{
    MpvPlayerOptions options;
    options.clock = clock;
    player_ = std::make_unique<MpvPlayer>(options);
    connect(player_.get(), &MpvPlayer::playing, this, [this](bool playing) {
        if (disposed_)
            return;
        ClipPlaybackState next = state_;
        next.playing = playing;
        setState(next);
    });
    connect(player_.get(), &MpvPlayer::position, this, [this](qint64 micros) {
        if (disposed_)
            return;
        ClipPlaybackState next = state_;
        next.positionMicros = std::max<qint64>(0, micros);
        // Without a known duration, 0 >= 0 would count a fresh clip as completed, hence the first
        // test. A later, smaller position leaves completed set; seek and open clear it.
        if (next.durationMicros >= 1 && next.positionMicros >= next.durationMicros)
            next.completed = true;
        setState(next);
    });
    connect(player_.get(), &MpvPlayer::duration, this, [this](qint64 micros) {
        if (disposed_ || micros <= 0)
            return;
        ClipPlaybackState next = state_;
        next.durationMicros = micros;
        setState(next);
    });
    connect(player_.get(), &MpvPlayer::completed, this, [this] {
        if (disposed_)
            return;
        ClipPlaybackState next = state_;
        next.completed = true;
        next.playing = false;
        setState(next);
    });
    connect(player_.get(), &MpvPlayer::error, this, [this](const QString& message) {
        if (disposed_ || message.trimmed().isEmpty())
            return;
        ClipPlaybackState next = state_;
        next.error = message;
        setState(next);
    });
}

CameraClipPlayer::~CameraClipPlayer()
{
    *alive_ = false;
}

void CameraClipPlayer::setState(ClipPlaybackState state)
{
    if (state == state_)
        return;
    state_ = std::move(state);
    emit stateChanged(state_);
}

QCoro::Task<void> CameraClipPlayer::open(QString path)
{
    // The coroutine may outlive this object, so it holds its own share of the flag that the
    // destructor clears. After an await, *alive must be tested before disposed_, since reading a
    // member of a destroyed object is undefined.
    const std::shared_ptr<bool> alive = alive_;
    if (disposed_)
        co_return;
    setState(ClipPlaybackState{});
    std::exception_ptr failure;
    QString text;
    try {
        if (!player_->isStarted())
            co_await player_->start(kTimeout);
        if (!*alive || disposed_)
            co_return;
        co_await player_->open(path, false, kTimeout);
        if (!*alive || disposed_)
            co_return;
        ClipPlaybackState next = state_;
        if (player_->durationMicros() >= 1)
            next.durationMicros = player_->durationMicros();
        next.ready = true;
        next.error.reset();
        setState(next);
        co_return;
    } catch (const std::exception& error) {
        failure = std::current_exception();
        text = QString::fromUtf8(error.what());
    }
    if (*alive && !disposed_) {
        ClipPlaybackState next = state_;
        next.ready = false;
        next.error = text;
        setState(next);
    }
    // From here on just locals are used, so the failure reaches the caller even if this object was
    // destroyed meanwhile.
    debugLog(QStringLiteral("[CameraVideoPreview] player open failed: ") + text);
    std::rethrow_exception(failure);
}

QCoro::Task<void> CameraClipPlayer::play()
{
    if (disposed_)
        co_return;
    player_->play();
}

QCoro::Task<void> CameraClipPlayer::pause()
{
    if (disposed_)
        co_return;
    co_await player_->pause(kTimeout);
}

QCoro::Task<void> CameraClipPlayer::seek(qint64 positionMicros)
{
    if (disposed_)
        co_return;
    ClipPlaybackState next = state_;
    next.positionMicros = std::max<qint64>(0, positionMicros);
    next.completed = false;
    next.error.reset();
    setState(next);
    // The player seeks in whole milliseconds while the state keeps the exact request: 1'234'567
    // leads to 1234 ms.
    const std::chrono::milliseconds target(next.positionMicros / 1000);
    co_await player_->seek(target, kTimeout);
}

QCoro::Task<void> CameraClipPlayer::dispose()
{
    if (disposed_)
        co_return;
    // Set before the await, so a second call returns at once, without waiting for the first, and a
    // failed dispose is not tried again.
    disposed_ = true;
    disconnect(player_.get(), nullptr, this, nullptr);
    std::exception_ptr failure;
    try {
        co_await player_->dispose(kTimeout);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace quillo

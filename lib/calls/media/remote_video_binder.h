#pragma once

#include <QMetaObject>
#include <QPointer>

#include <memory>

namespace quillo {

class CallMediaService;
class Clock;
class ClockTimer;
class VideoRenderer;

// Keeps the session's remote renderer on the media layer's remote stream:
// each new stream is shown, and while the renderer shows nothing a 500 ms
// retry looks for one.
class RemoteVideoBinder {
public:
    RemoteVideoBinder(CallMediaService& media, Clock& clock);
    ~RemoteVideoBinder();

    void bind(VideoRenderer* renderer);
    void stop();
    bool retrying() const { return retry_ != nullptr; }

private:
    void scheduleRetry();
    void retry();

    CallMediaService& media_;
    Clock& clock_;
    QPointer<VideoRenderer> renderer_;
    QMetaObject::Connection subscription_;
    std::unique_ptr<ClockTimer> retry_;
};

}  // namespace quillo

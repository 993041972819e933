#pragma once

#include "lib/calls/media/media_stream.h"

#include <QObject>
#include <qcorotask.h>

#include <functional>
#include <memory>

namespace quillo {

class CallAudio;
class WebRtcBackend;

// Every remote stream the media layer takes, as a broadcast: a Qt signal per
// stream. Closing it (destroying the object) cuts every subscription.
class RemoteStreamUpdates : public QObject {
    Q_OBJECT
signals:
    void stream(const MediaStreamPtr& stream);
};

// The local and remote streams of the running one-to-one call and its
// microphone, camera and speaker switches.
class CallMediaStreams {
public:
    CallMediaStreams(WebRtcBackend& backend, CallAudio& audio);
    ~CallMediaStreams();

    QCoro::Task<MediaStreamPtr> ensureLocalStream(bool video);
    void handleRemoteStream(const MediaStreamPtr& stream);

    void setMicrophoneEnabled(bool on);
    // Throw std::runtime_error "Video track is not available".
    void setCameraEnabled(bool on);
    void switchCamera();
    QCoro::Task<void> setSpeakerphone(bool on);

    // Stops and releases the local stream, forgets the remote one and closes
    // the updates. The streams leave the fields before the first wait, so a
    // call set up meanwhile never meets them.
    QCoro::Task<void> dispose();

    const MediaStreamPtr& localStream() const { return localStream_; }
    void setLocalStream(MediaStreamPtr stream) { localStream_ = std::move(stream); }
    const MediaStreamPtr& remoteStream() const { return remoteStream_; }
    // Made again on first use after it was closed.
    RemoteStreamUpdates& remoteStreamUpdates();
    bool speakerOn() const { return speakerOn_; }

    std::function<void(const MediaStreamPtr&)> onRemoteStream;

private:
    WebRtcBackend& backend_;
    CallAudio& audio_;
    MediaStreamPtr localStream_;
    MediaStreamPtr remoteStream_;
    std::unique_ptr<RemoteStreamUpdates> remoteStreamUpdates_;
    bool speakerOn_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quillo

/*
 * Adapts an SfuRoom to the interface the service drives. Calls go through to the room, its event
 * signal is handed to the one stored listener, and media lookups walk the participants and their
 * publications to find a renderer or audio by identity. The local camera is shown through a
 * renderer owned here, which is pointed at the room's current track on demand.
 */
#include "lib/calls/media/video_renderer.h"
#include "lib/calls/sfu/sfu_room.h"
#include "lib/group_calls/sfu_room_service.h"

#include <QObject>

#include <stdexcept>

namespace quillo {

namespace {

// The SFU client's room as the service drives it.
class ClientRoom final : public SfuRoomConnection {
public:
    explicit ClientRoom(SfuRoomOptions options) : room_(std::make_unique<SfuRoom>(std::move(options)))
    {
        // The room is sender and context object alike, so the connection goes away with it.
        QObject::connect(room_.get(), &SfuRoom::event, room_.get(), [this](const SfuRoomEvent& event) {
            if (listener_)
                listener_(event);
        });
    }

    QCoro::Task<void> connect(QString url, QString token) override
    {
        co_await room_->connect(std::move(url), std::move(token));
    }

    QCoro::Task<void> disconnect() override
    {
        room_->disconnect();
        co_return;
    }

    QCoro::Task<void> setListener(Listener listener) override
    {
        // An empty listener silences the room, since the event handler checks it before calling.
        listener_ = std::move(listener);
        co_return;
    }

    SfuParticipant localParticipant() const override { return room_->localParticipant(); }
    QList<SfuParticipant> remoteParticipants() const override { return room_->remoteParticipants(); }

    QCoro::Task<void> setMicrophoneEnabled(bool enabled) override { co_await room_->setMicrophoneEnabled(enabled); }

    QCoro::Task<void> setCameraEnabled(bool enabled, CameraCaptureOptions options) override
    {
        // Of the options only the size is passed on, 1280 by 720 unless the caller changed it.
        co_await room_->setCameraEnabled(enabled, options.width, options.height);
    }

    QCoro::Task<void> restartCamera(bool front) override
    {
        // One device: the facing is the caller's flag only.
        Q_UNUSED(front);
        co_await room_->restartCamera();
    }

    // The published tracks end with the room's disconnect; the local
    // camera's renderer lets go of its track here.
    void stopTracks() override { localCamera_.setStream(nullptr); }
    VideoRenderer* localCameraTrack() const override
    {
        const MediaTrackPtr track = room_->localCameraTrack();
        // A muted camera counts as none, which also makes the service's switchCamera refuse.
        if (!track || room_->isCameraMuted())
            return nullptr;
        // Wraps the track in a new stream only when the renderer shows another track or none, so
        // repeated lookups return the same renderer with its stream untouched.
        if (!localCamera_.stream() || localCamera_.stream()->videoTracks().empty() ||
            localCamera_.stream()->videoTracks().front() != track) {
            auto stream = std::make_shared<MediaStream>(QStringLiteral("camera"));
            stream->addTrack(track);
            localCamera_.setStream(stream);
        }
        return &localCamera_;
    }
    VideoRenderer* remoteVideoTrack(const QString& identity) const override
    {
        for (const SfuParticipant& participant : room_->remoteParticipants()) {
            if (participant.identity != identity)
                continue;
            for (const SfuPublication& publication : participant.publications) {
                if (publication.kind == QLatin1String("video") && publication.subscribed && !publication.muted) {
                    // A publication without a renderer does not end the search; the next matching
                    // one is tried.
                    if (VideoRenderer* renderer = room_->remoteVideo(publication.sid))
                        return renderer;
                }
            }
        }
        return nullptr;
    }
    std::optional<RemoteAudioTrackStats> remoteAudio(const QString& identity) const override
    {
        for (const SfuParticipant& participant : room_->remoteParticipants()) {
            if (participant.identity != identity)
                continue;
            for (const SfuPublication& publication : participant.publications) {
                // Unlike for video, a muted publication still counts here.
                if (publication.kind != QLatin1String("audio") || !publication.subscribed)
                    continue;
                if (std::optional<RemoteAudioTrackStats> stats = room_->remoteAudio(publication.sid))
                    return stats;
            }
        }
        return std::nullopt;
    }
    void setNetworkGate(bool open) override { room_->setNetworkGate(open); }

private:
    std::unique_ptr<SfuRoom> room_;
    Listener listener_;
    // Mutable because the const lookup attaches the stream. Callers get a plain pointer to it,
    // valid only as long as this object lives.
    mutable VideoRenderer localCamera_;
};

}  // namespace

std::unique_ptr<SfuRoomConnection> makeSfuRoomConnection(SfuRoomOptions options)
{
    return std::make_unique<ClientRoom>(std::move(options));
}

}  // namespace quillo

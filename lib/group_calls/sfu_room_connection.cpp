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
        listener_ = std::move(listener);
        co_return;
    }

    SfuParticipant localParticipant() const override { return room_->localParticipant(); }
    QList<SfuParticipant> remoteParticipants() const override { return room_->remoteParticipants(); }

    QCoro::Task<void> setMicrophoneEnabled(bool enabled) override { co_await room_->setMicrophoneEnabled(enabled); }

    QCoro::Task<void> setCameraEnabled(bool enabled, CameraCaptureOptions options) override
    {
        co_await room_->setCameraEnabled(enabled, options.width, options.height);
    }

    QCoro::Task<void> restartCamera(bool front) override
    {
        // One device: the facing is the caller's flag only.
        Q_UNUSED(front);
        co_await room_->restartCamera();
    }

    // Only the microphone is published: there is no local media to stop
    // beyond what the room's disconnect releases.
    void stopTracks() override {}
    VideoRenderer* localCameraTrack() const override { return nullptr; }
    VideoRenderer* remoteVideoTrack(const QString& identity) const override
    {
        Q_UNUSED(identity);
        return nullptr;
    }

private:
    std::unique_ptr<SfuRoom> room_;
    Listener listener_;
};

}  // namespace

std::unique_ptr<SfuRoomConnection> makeSfuRoomConnection(SfuRoomOptions options)
{
    return std::make_unique<ClientRoom>(std::move(options));
}

}  // namespace quillo

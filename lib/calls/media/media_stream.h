#pragma once

#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace quillo {

// One track of a call's stream: our small record over a pipeline's pad. The
// backend that made it gives the hooks that carry a switch to the media.
class MediaTrack : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void(bool)> setEnabled;
        std::function<void(double)> setVolume;
        // Moves to another camera; false when there is none to move to.
        std::function<bool()> switchCamera;
        std::function<void()> stop;
    };

    MediaTrack(QString id, QString kind, Hooks hooks = {});

    const QString& id() const { return id_; }
    // "audio" or "video".
    const QString& kind() const { return kind_; }
    bool enabled() const { return enabled_; }
    // Throws std::runtime_error when the media refuses it.
    void setEnabled(bool on);
    double volume() const { return volume_; }
    void setVolume(double volume);
    bool muted() const { return false; }
    void stop();
    bool stopped() const { return stopped_; }
    // Another camera, or with one camera the mirrored side.
    void switchCamera();
    bool frontFacing() const { return frontFacing_; }

    // The latest frame of a video track.
    const QImage& frame() const { return frame_; }
    void pushFrame(QImage frame);

signals:
    void frameArrived();

private:
    QString id_;
    QString kind_;
    Hooks hooks_;
    bool enabled_ = true;
    bool stopped_ = false;
    bool frontFacing_ = true;
    double volume_ = 1.0;
    QImage frame_;
};

using MediaTrackPtr = std::shared_ptr<MediaTrack>;

// A media stream of a call: the local capture or what a peer sends.
class MediaStream {
public:
    explicit MediaStream(QString id) : id_(std::move(id)) {}

    const QString& id() const { return id_; }
    const std::vector<MediaTrackPtr>& audioTracks() const { return audioTracks_; }
    const std::vector<MediaTrackPtr>& videoTracks() const { return videoTracks_; }
    void addTrack(const MediaTrackPtr& track);
    bool hasTrack(const MediaTrack* track) const;

    // What the backend keeps of the capture behind a local stream.
    const std::shared_ptr<void>& handle() const { return handle_; }
    void setHandle(std::shared_ptr<void> handle, std::function<void()> dispose);
    // Releases the capture; later calls do nothing.
    void dispose();
    bool disposed() const { return disposed_; }

private:
    QString id_;
    std::vector<MediaTrackPtr> audioTracks_;
    std::vector<MediaTrackPtr> videoTracks_;
    std::shared_ptr<void> handle_;
    std::function<void()> dispose_;
    bool disposed_ = false;
};

using MediaStreamPtr = std::shared_ptr<MediaStream>;

}  // namespace quillo

#pragma once

#include "lib/calls/media/media_stream.h"

#include <QImage>
#include <QMetaObject>
#include <QObject>
#include <qcorotask.h>

namespace quillo {

// What one side of a call shows: a stream and its latest frame, for the
// views to paint. A stream without a video track shows no frame.
class VideoRenderer : public QObject {
    Q_OBJECT
public:
    VideoRenderer() = default;
    ~VideoRenderer() override;

    QCoro::Task<void> initialize();
    bool initialized() const { return initialized_; }
    void setStream(MediaStreamPtr stream);
    const MediaStreamPtr& stream() const { return stream_; }
    const QImage& frame() const { return frame_; }
    // Frames shown since the stream was set.
    quint64 framesShown() const { return framesShown_; }
    void dispose();
    bool disposed() const { return disposed_; }

signals:
    void frameChanged();

private:
    void showFrame();

    MediaStreamPtr stream_;
    MediaTrackPtr track_;
    QMetaObject::Connection frames_;
    QImage frame_;
    quint64 framesShown_ = 0;
    bool initialized_ = false;
    bool disposed_ = false;
};

}  // namespace quillo

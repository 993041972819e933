#pragma once

#include "lib/media/camera_clip_player.h"
#include "lib/media/camera_library.h"

#include <QAbstractButton>
#include <QImage>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QLabel;

namespace quillo {

class ActivitySpinner;
class AppLifecycleSource;
class Clock;
enum class AppLifecycleState;

struct CameraVideoPreviewCallbacks {
    std::function<QCoro::Task<void>()> onReRecord;
    std::function<QCoro::Task<void>()> onCancel;
    std::function<QCoro::Task<void>()> onSend;
};

struct CameraVideoPreviewOptions {
    // The app's lifecycle when none.
    AppLifecycleSource* lifecycle = nullptr;
    // The player's timers; the app clock when none.
    Clock* clock = nullptr;
};

// The strip of the clip review: a track, the played bar and the thumb. It
// reports a tap and the start, moves and end of a drag as fractions of its width.
class CameraClipScrubber : public QWidget {
    Q_OBJECT
public:
    explicit CameraClipScrubber(QWidget* parent = nullptr);
    void setProgress(double progress);
    void setInteractive(bool interactive) { interactive_ = interactive; }
    std::optional<double> dragValue() const { return dragValue_; }
    double fractionAt(double x) const;
    QSize sizeHint() const override { return {200, 24}; }

signals:
    void tapped(double fraction);
    void dragMoved(double fraction);
    void dragEnded(std::optional<double> fraction);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    double progress_ = 0;
    bool interactive_ = false;
    bool pressed_ = false;
    double pressX_ = 0;
    std::optional<double> dragValue_;
};

// The review of a just-recorded clip before it is sent: the clip played
// full screen through its own CameraClipPlayer, play/pause in the centre, the
// scrubber with the position and length, and Re-record, Send and Cancel. It
// deletes the clip itself on Re-record and Cancel; on Send the file stays.
// Log tag "[CameraVideoPreview]".
class CameraVideoPreview : public QWidget {
    Q_OBJECT
public:
    CameraVideoPreview(CameraFile clip, std::chrono::milliseconds recordedDuration,
                       CameraVideoPreviewCallbacks callbacks, CameraVideoPreviewOptions options = {},
                       QWidget* parent = nullptr);
    ~CameraVideoPreview() override;

    // The actions; Cancel is also what a back navigation does.
    void reRecord();
    void send();
    void cancel();
    void togglePlayback();
    void retry();
    void seekToFraction(double fraction);

    CameraClipPlayer* player() const { return player_.get(); }
    const ClipPlaybackState& playback() const { return playback_; }
    bool loading() const { return loading_; }
    bool failed() const { return failed_; }
    bool busy() const { return busy_; }
    bool playerReleased() const { return playerReleased_; }
    std::optional<double> scrubFraction() const { return scrubFraction_; }
    qint64 effectiveDurationMicros() const;
    qint64 shownPositionMicros() const;
    double progress() const;
    bool canSeek() const;
    bool showsFailure() const { return failed_ || playback_.error.has_value(); }
    bool sendEnabled() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    enum class Action { reRecord, send, cancel };
    void refresh();
    void layoutChildren();
    void onPlayerState(const ClipPlaybackState& state);
    void onLifecycle(AppLifecycleState state);
    void onDragMoved(double fraction);
    void onDragEnded(std::optional<double> fraction);
    QCoro::Task<void> openClip();
    QCoro::Task<void> toggleSteps();
    QCoro::Task<void> seekSteps(double fraction);
    QCoro::Task<void> runAction(Action action);
    QCoro::Task<void> releasePlayer();
    QCoro::Task<void> pauseForLifecycle();

    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    CameraFile clip_;
    std::chrono::milliseconds recordedDuration_;
    CameraVideoPreviewCallbacks callbacks_;
    AppLifecycleSource* lifecycle_;
    std::unique_ptr<CameraClipPlayer> player_;
    ClipPlaybackState playback_;
    bool loading_ = true;
    bool failed_ = false;
    bool busy_ = false;
    bool toggling_ = false;
    bool playerReleased_ = false;
    std::optional<double> scrubFraction_;
    QImage frame_;

    QAbstractButton* cancelButton_;
    QLabel* lengthChip_;
    ActivitySpinner* spinner_;
    QAbstractButton* playButton_;
    QWidget* failureBox_;
    QLabel* failureText_;
    QAbstractButton* retryButton_;
    QLabel* positionLabel_;
    QLabel* durationLabel_;
    CameraClipScrubber* scrubber_;
    QAbstractButton* retakeButton_;
    QAbstractButton* sendButton_;
};

}  // namespace quillo

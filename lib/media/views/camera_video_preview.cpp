/*
 * Shows a recorded clip for playback, so the user can send it, record it again or drop it. Player
 * states arrive in onPlayerState, are kept in playback_, and together with loading_, failed_,
 * busy_ and scrubFraction_ feed refresh, which sets the controls from them. Scrubber gestures come
 * in as fractions of the clip and turn into seeks. Work that waits on the player runs in detached
 * coroutines; those that use members after a wait first check a shared alive_ flag, as the page
 * may be gone by then. Leaving goes through runAction, which releases the player before it deletes
 * the file or calls a callback.
 */
#include "lib/media/views/camera_video_preview.h"

#include "lib/app/app_lifecycle.h"
#include "lib/app/app_localizations.h"
#include "lib/app/local_temp_files.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/media/mpv_player.h"

#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include <cmath>

namespace quillo {
namespace {

const QColor kAccent(0x17, 0x7E, 0xFE);

// The pointer must not be null, since rethrowing a null exception_ptr is undefined. Exceptions not
// derived from std::exception fall through the empty handler to the fixed text.
QString errorText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("unknown error");
}

void logLine(const char* what, const std::exception_ptr& error)
{
    debugLog(QStringLiteral("[CameraVideoPreview] %1: %2").arg(QLatin1String(what), errorText(error)));
}

// The path is looked up in the Qt resources, and the SVG is parsed again on each call, so every
// repaint of a button or the scrubber pays for it.
void drawAsset(QPainter& painter, const QString& asset, const QRectF& box)
{
    QSvgRenderer renderer(QStringLiteral(":/") + asset);
    renderer.render(&painter, box);
}

// A capsule of the action row (an image, 6 px, the bold label), or the
// round Cancel button, or the round play/pause button.
class PreviewButton : public QAbstractButton {
public:
    enum class Kind { capsule, cancel, play };
    // The colour is the fill in the enabled state; its alpha is what makes some of these buttons
    // translucent.
    PreviewButton(Kind kind, QString asset, QColor colour, QWidget* parent)
        : QAbstractButton(parent), kind_(kind), asset_(std::move(asset)), colour_(std::move(colour))
    {
        setCursor(Qt::PointingHandCursor);
    }
    void setPlaying(bool playing)
    {
        playing_ = playing;
        update();
    }
    bool playing() const { return playing_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = colour_;
        // Scales the fill's own alpha instead of replacing it, so a translucent button dims too:
        // an alpha of 0.45 becomes about 0.25.
        if (!isEnabled())
            fill.setAlphaF(fill.alphaF() * 0.55);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        if (kind_ == Kind::capsule) {
            painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
            QFont font = appFont(15, QFont::Bold);
            const QFontMetricsF metrics(font);
            const double textWidth = metrics.horizontalAdvance(text());
            // Leaves 10 px of padding at each end and 26 px for the image with its gap. A 112 px
            // capsule has 66 px for text, so a label measuring 90 px at size 15 is drawn at 15 *
            // 66 / 90 = 11 px. The size never goes below 9 px.
            const double available = width() - 20 - 26;
            if (textWidth > available && available > 0)
                font.setPixelSize(std::max(9, static_cast<int>(15 * available / textWidth)));
            painter.setFont(font);
            // Image and label are centred as one group. In the example above the group is 66 + 26
            // = 92 px wide and starts at x = 10. The max keeps the label width from going negative
            // on a very narrow button.
            const double shownWidth = std::min(textWidth, std::max(0.0, available)) + 26;
            const double left = (width() - shownWidth) / 2;
            drawAsset(painter, asset_, QRectF(left, (height() - 20) / 2.0, 20, 20));
            painter.setPen(Qt::white);
            painter.drawText(QRectF(left + 26, 0, shownWidth - 26, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
            return;
        }
        painter.drawEllipse(QRectF(rect()));
        if (kind_ == Kind::cancel) {
            drawAsset(painter, asset_, QRectF(rect()).adjusted(9, 9, -9, -9));
            return;
        }
        // The pause sign is two 6 px bars with a 6 px gap, drawn by hand; only the play sign uses
        // the asset.
        if (playing_) {
            painter.setBrush(Qt::white);
            const double cx = width() / 2.0;
            const double cy = height() / 2.0;
            painter.drawRoundedRect(QRectF(cx - 9, cy - 13, 6, 26), 2, 2);
            painter.drawRoundedRect(QRectF(cx + 3, cy - 13, 6, 26), 2, 2);
        } else {
            drawAsset(painter, asset_, QRectF(width() / 2.0 - 14, height() / 2.0 - 14, 28, 28));
        }
    }

private:
    Kind kind_;
    QString asset_;
    QColor colour_;
    bool playing_ = false;
};

}  // namespace

CameraClipScrubber::CameraClipScrubber(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("camera-preview-scrubber"));
    // Bar and thumb are painted at fixed offsets that share the centre line y = 12 of this height:
    // the bar covers 10 to 14, the thumb 6 to 18. Changing the height means changing those offsets
    // in paintEvent as well.
    setFixedHeight(24);
}

void CameraClipScrubber::setProgress(double progress)
{
    progress_ = progress;
    update();
}

// Maps a widget x to a share of the clip, so x = 50 on a 200 px scrubber gives 0.25. Positions
// outside the widget, which a drag can reach, are clamped to the ends, and a zero width gives 0
// instead of a division by zero.
double CameraClipScrubber::fractionAt(double x) const
{
    if (width() <= 0)
        return 0;
    return std::clamp(x / width(), 0.0, 1.0);
}

void CameraClipScrubber::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // While a drag is active its own value wins, so progress updates from the running clip don't
    // pull the thumb from under the pointer.
    const double value = std::clamp(dragValue_.value_or(progress_), 0.0, 1.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 77));
    painter.drawRoundedRect(QRectF(0, 10, width(), 4), 2, 2);
    painter.setBrush(kAccent);
    painter.drawRoundedRect(QRectF(0, 10, width() * value, 4), 2, 2);
    // The thumb travels over the width less its own 12 px, so it stays fully inside at both ends.
    // At 212 px and 0.5 it spans 100 to 112, centred on the end of the filled bar at 106.
    drawAsset(painter, QStringLiteral("assets/icons/camera_preview_scrubber_thumb.svg"),
              QRectF((width() - 12) * value, 6, 12, 12));
}

void CameraClipScrubber::mousePressEvent(QMouseEvent* event)
{
    // Interactivity is tested only here, so a drag already under way carries on if seeking becomes
    // impossible. The page therefore checks canSeek again in onDragMoved and onDragEnded.
    if (!interactive_ || event->button() != Qt::LeftButton)
        return;
    pressed_ = true;
    pressX_ = event->position().x();
}

void CameraClipScrubber::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressed_)
        return;
    // Movement under 3 px still counts as a tap: from a press at 100, a move to 102 is ignored and
    // one to 103 starts the drag. Once dragValue_ is set the threshold no longer applies, so the
    // pointer can return to its starting point.
    if (!dragValue_ && std::abs(event->position().x() - pressX_) < 3)
        return;
    dragValue_ = fractionAt(event->position().x());
    update();
    emit dragMoved(*dragValue_);
}

void CameraClipScrubber::mouseReleaseEvent(QMouseEvent* event)
{
    if (!pressed_)
        return;
    pressed_ = false;
    // No drag value means the threshold was never passed, so the release reports a tap. One
    // gesture thus ends in either tapped or dragEnded, not both.
    if (!dragValue_) {
        emit tapped(fractionAt(event->position().x()));
        return;
    }
    // The value is copied before the reset because the signal still has to carry it. Clearing
    // dragValue_ first lets the scrubber follow setProgress again when the slot refreshes the
    // page.
    const std::optional<double> last = dragValue_;
    dragValue_.reset();
    update();
    emit dragEnded(last);
}

// Loading begins during construction, with no separate start call. The child widgets belong to
// their Qt parents, while the player is held by a unique_ptr so that the destructor can hand it
// on.
CameraVideoPreview::CameraVideoPreview(CameraFile clip, std::chrono::milliseconds recordedDuration,
                                       CameraVideoPreviewCallbacks callbacks, CameraVideoPreviewOptions options,
                                       QWidget* parent)
    : QWidget(parent), clip_(std::move(clip)), recordedDuration_(recordedDuration), callbacks_(std::move(callbacks)),
      lifecycle_(options.lifecycle ? options.lifecycle : &appLifecycle()),
      player_(std::make_unique<CameraClipPlayer>(options.clock)),
      cancelButton_(new PreviewButton(PreviewButton::Kind::cancel,
                                      QStringLiteral("assets/icons/camera_preview_close.svg"), QColor(0, 0, 0, 102),
                                      this)),
      lengthChip_(new QLabel(this)), spinner_(new ActivitySpinner(34, 3, this)),
      playButton_(new PreviewButton(PreviewButton::Kind::play, QStringLiteral("assets/icons/camera_preview_play.svg"),
                                    QColor(0, 0, 0, 115), this)),
      failureBox_(new QWidget(this)), failureText_(new QLabel(failureBox_)), retryButton_(new QPushButton(failureBox_)),
      positionLabel_(new QLabel(this)), durationLabel_(new QLabel(this)), scrubber_(new CameraClipScrubber(this)),
      retakeButton_(new PreviewButton(PreviewButton::Kind::capsule,
                                      QStringLiteral("assets/icons/camera_preview_retake.svg"),
                                      QColor(255, 255, 255, 46), this)),
      sendButton_(new PreviewButton(PreviewButton::Kind::capsule,
                                    QStringLiteral("assets/icons/camera_preview_send.svg"), kAccent, this))
{
    // Qt no longer clears the background before painting, so paintEvent has to cover the whole
    // rectangle itself, which its black fill does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    cancelButton_->setObjectName(QStringLiteral("camera-preview-cancel"));
    cancelButton_->setFixedSize(36, 36);
    lengthChip_->setObjectName(QStringLiteral("camera-preview-length"));
    spinner_->setObjectName(QStringLiteral("camera-preview-loading"));
    spinner_->setColor(Qt::white);
    playButton_->setObjectName(QStringLiteral("camera-preview-play"));
    playButton_->setFixedSize(64, 64);
    retryButton_->setObjectName(QStringLiteral("camera-preview-retry"));
    positionLabel_->setObjectName(QStringLiteral("camera-preview-position"));
    durationLabel_->setObjectName(QStringLiteral("camera-preview-duration"));
    retakeButton_->setObjectName(QStringLiteral("camera-preview-retake"));
    sendButton_->setObjectName(QStringLiteral("camera-preview-send"));

    QFont tabular = appFont(12);
    for (QLabel* label : {positionLabel_, durationLabel_}) {
        label->setFont(tabular);
        label->setStyleSheet(QStringLiteral("color: white;"));
        // The same 36 px is assumed for both labels in layoutChildren, where the scrubber takes
        // the space between them.
        label->setFixedWidth(36);
    }
    positionLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    durationLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont chip = appFont(13, QFont::Bold);
    lengthChip_->setFont(chip);
    lengthChip_->setStyleSheet(QStringLiteral("QLabel { color: white; background: rgba(0,0,0,0.45);"
                                              " border-radius: 12px; padding: 4px 10px; }"));
    auto* failureColumn = new QVBoxLayout(failureBox_);
    failureColumn->setContentsMargins(0, 0, 0, 0);
    failureColumn->setSpacing(12);
    failureText_->setAlignment(Qt::AlignCenter);
    failureText_->setWordWrap(true);
    failureText_->setStyleSheet(QStringLiteral("color: white;"));
    failureText_->setFont(appFont(15));
    retryButton_->setCursor(Qt::PointingHandCursor);
    retryButton_->setStyleSheet(QStringLiteral("QPushButton { color: white; background: transparent; border: 1px solid"
                                               " rgba(255,255,255,0.54); border-radius: 18px; padding: 8px 22px; }"));
    failureColumn->addWidget(failureText_);
    failureColumn->addWidget(retryButton_, 0, Qt::AlignHCenter);
    failureBox_->setMaximumWidth(280);

    connect(cancelButton_, &QAbstractButton::clicked, this, &CameraVideoPreview::cancel);
    connect(retakeButton_, &QAbstractButton::clicked, this, &CameraVideoPreview::reRecord);
    connect(sendButton_, &QAbstractButton::clicked, this, &CameraVideoPreview::send);
    connect(playButton_, &QAbstractButton::clicked, this, &CameraVideoPreview::togglePlayback);
    connect(retryButton_, &QAbstractButton::clicked, this, &CameraVideoPreview::retry);
    connect(scrubber_, &CameraClipScrubber::tapped, this, &CameraVideoPreview::seekToFraction);
    connect(scrubber_, &CameraClipScrubber::dragMoved, this, &CameraVideoPreview::onDragMoved);
    connect(scrubber_, &CameraClipScrubber::dragEnded, this, &CameraVideoPreview::onDragEnded);
    connect(lifecycle_, &AppLifecycleSource::stateChanged, this,
            [this](AppLifecycleState state) { onLifecycle(state); });
    // Takes the state the player already has, as the connection below only brings later changes.
    playback_ = player_->state();
    connect(player_.get(), &CameraClipPlayer::stateChanged, this, &CameraVideoPreview::onPlayerState);
    // The latest picture is kept in frame_, so the page can repaint at any time, even after the
    // player has been released.
    connect(player_->player(), &MpvPlayer::frameAvailable, this, [this] {
        if (playerReleased_ || !player_)
            return;
        frame_ = player_->player()->currentFrame();
        update();
    });
    new TextsWatcher(this, [this] { refresh(); });
    refresh();
    // Comes last because a QCoro task runs at once up to its first suspension, so the controls and
    // connections must be in place before it.
    startDetached(openClip(), QStringLiteral("CameraVideoPreview"), QStringLiteral("open"));
}

// The flag is cleared first: suspended coroutines hold their own reference to it and return
// without touching the destroyed page. If runAction has already released the player, the rest is
// skipped.
CameraVideoPreview::~CameraVideoPreview()
{
    *alive_ = false;
    if (!playerReleased_) {
        playerReleased_ = true;
        disconnect(player_.get(), nullptr, this, nullptr);
        disconnect(player_->player(), nullptr, this, nullptr);
        // Not awaited: the player ends on its own; it must outlive the wait.
        std::shared_ptr<CameraClipPlayer> player(player_.release());
        // The lambda captures nothing and takes the player as a parameter, because parameters are
        // copied into the coroutine frame while captures would die with the temporary lambda. The
        // frame's shared_ptr keeps the player alive until dispose has finished.
        startDetached(
            [](std::shared_ptr<CameraClipPlayer> kept) -> QCoro::Task<void> {
                try {
                    co_await kept->dispose();
                } catch (...) {
                }
            }(player),
            QStringLiteral("CameraVideoPreview"), QStringLiteral("dispose"));
    }
}

// Until the player reports a length, the duration measured while recording stands in, so the
// labels show a time during loading.
qint64 CameraVideoPreview::effectiveDurationMicros() const
{
    if (playback_.durationMicros > 0)
        return playback_.durationMicros;
    return std::chrono::duration_cast<std::chrono::microseconds>(recordedDuration_).count();
}

// During a scrub or a pending seek this is the target, not the player's position. With a 10.5 s
// clip and a fraction of 0.25 it gives 2625 ms, that is 2,625,000 microseconds, rounded to whole
// milliseconds as in seekSteps. Otherwise the player's position is limited to the clip's length.
qint64 CameraVideoPreview::shownPositionMicros() const
{
    const qint64 duration = effectiveDurationMicros();
    if (scrubFraction_ && duration > 0) {
        const qint64 ms = duration / 1000;
        return static_cast<qint64>(std::llround(ms * *scrubFraction_)) * 1000;
    }
    return std::clamp<qint64>(playback_.positionMicros, 0, std::max<qint64>(0, duration));
}

double CameraVideoPreview::progress() const
{
    const qint64 duration = effectiveDurationMicros();
    if (duration < 1)
        return 0;
    // A duration below one millisecond passes the first test but becomes 0 here, so it needs its
    // own check before the division.
    const qint64 durationMs = duration / 1000;
    if (durationMs <= 0)
        return 0;
    return std::clamp(static_cast<double>(shownPositionMicros() / 1000) / durationMs, 0.0, 1.0);
}

bool CameraVideoPreview::canSeek() const
{
    return !loading_ && !failed_ && !playback_.error && playback_.ready && !busy_ && effectiveDurationMicros() > 0;
}

bool CameraVideoPreview::sendEnabled() const
{
    return !busy_ && !loading_ && !showsFailure() && playback_.ready;
}

void CameraVideoPreview::onPlayerState(const ClipPlaybackState& state)
{
    if (playerReleased_)
        return;
    playback_ = state;
    if (state.ready)
        loading_ = false;
    // Tested after ready, so an error wins if a state carries both. A later state without an error
    // does not clear failed_; that takes a retry.
    if (state.error) {
        loading_ = false;
        failed_ = true;
    }
    refresh();
}

QCoro::Task<void> CameraVideoPreview::openClip()
{
    const std::shared_ptr<bool> alive = alive_;
    CameraClipPlayer* player = player_.get();
    std::exception_ptr failure;
    try {
        const QString path = clip_.path;
        co_await player->open(path);
    } catch (...) {
        failure = std::current_exception();
    }
    // The page may have been destroyed, or an action may have released the player, while the clip
    // was opening. alive must be tested first, since playerReleased_ is itself a member of the
    // page.
    if (!*alive || playerReleased_)
        co_return;
    if (failure) {
        logLine("open failed", failure);
        loading_ = false;
        failed_ = true;
        refresh();
        co_return;
    }
    // Reads the state directly, so the result does not depend on a stateChanged signal having
    // arrived before open returned. An open that ends without throwing can still count as failed
    // through its error field.
    playback_ = player->state();
    loading_ = false;
    failed_ = playback_.error.has_value();
    refresh();
}

void CameraVideoPreview::retry()
{
    // The loading_ check keeps two opens from running at the same time.
    if (loading_ || busy_ || playerReleased_)
        return;
    loading_ = true;
    failed_ = false;
    scrubFraction_.reset();
    refresh();
    startDetached(openClip(), QStringLiteral("CameraVideoPreview"), QStringLiteral("open"));
}

void CameraVideoPreview::togglePlayback()
{
    if (loading_ || failed_ || playback_.error || !playback_.ready || busy_ || toggling_ || playerReleased_)
        return;
    // Set before the coroutine is started, because it may run to its end at once and clear the
    // flag; setting it afterwards would then block every later toggle.
    toggling_ = true;
    startDetached(toggleSteps(), QStringLiteral("CameraVideoPreview"), QStringLiteral("toggle"));
}

QCoro::Task<void> CameraVideoPreview::toggleSteps()
{
    const std::shared_ptr<bool> alive = alive_;
    CameraClipPlayer* player = player_.get();
    std::exception_ptr failure;
    try {
        if (playback_.playing) {
            co_await player->pause();
        } else {
            const qint64 duration = effectiveDurationMicros();
            // Play at the end of the clip starts over from 0. The duration > 0 test keeps an
            // unknown length from matching, since 0 >= 0 would otherwise ask for a needless seek.
            if (playback_.completed || (duration > 0 && playback_.positionMicros >= duration)) {
                co_await player->seek(0);
                // If the page went away during the seek, its destructor has begun to dispose of
                // the player, so play must not follow.
                if (!*alive)
                    co_return;
            }
            co_await player->play();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    // Cleared on success and failure alike, or the play button would stay dead after one error.
    toggling_ = false;
    if (failure) {
        logLine("playback failed", failure);
        failed_ = true;
        refresh();
    }
}

void CameraVideoPreview::seekToFraction(double fraction)
{
    if (!canSeek())
        return;
    startDetached(seekSteps(std::clamp(fraction, 0.0, 1.0)), QStringLiteral("CameraVideoPreview"),
                  QStringLiteral("seek"));
}

QCoro::Task<void> CameraVideoPreview::seekSteps(double fraction)
{
    const std::shared_ptr<bool> alive = alive_;
    const qint64 targetMs = std::llround((effectiveDurationMicros() / 1000) * fraction);
    // Holds the thumb and the position label at the target while the seek runs; without it they
    // would jump back to the old position until the player caught up. The fraction is dropped once
    // the seek ends, even if it failed.
    scrubFraction_ = fraction;
    refresh();
    CameraClipPlayer* player = player_.get();
    try {
        co_await player->seek(targetMs * 1000);
    } catch (...) {
        logLine("seek failed", std::current_exception());
    }
    if (!*alive || playerReleased_)
        co_return;
    scrubFraction_.reset();
    refresh();
}

// Dragging only moves the shown position; the player itself seeks once, when the drag ends.
void CameraVideoPreview::onDragMoved(double fraction)
{
    if (!canSeek())
        return;
    scrubFraction_ = fraction;
    refresh();
}

void CameraVideoPreview::onDragEnded(std::optional<double> fraction)
{
    const double last = fraction.value_or(progress());
    if (canSeek()) {
        seekToFraction(last);
    } else {
        // With no seek to clear it later, the held fraction has to go here, or the shown position
        // would stay frozen at the drag.
        scrubFraction_.reset();
        refresh();
    }
}

void CameraVideoPreview::reRecord()
{
    startDetached(runAction(Action::reRecord), QStringLiteral("CameraVideoPreview"), QStringLiteral("re-record"));
}

void CameraVideoPreview::send()
{
    startDetached(runAction(Action::send), QStringLiteral("CameraVideoPreview"), QStringLiteral("send"));
}

void CameraVideoPreview::cancel()
{
    startDetached(runAction(Action::cancel), QStringLiteral("CameraVideoPreview"), QStringLiteral("cancel"));
}

QCoro::Task<void> CameraVideoPreview::releasePlayer()
{
    if (playerReleased_)
        co_return;
    // Set before the wait, so signals and coroutines that resume meanwhile see the player as gone.
    // A second call returns at once, which lets an action be repeated after its callback failed.
    playerReleased_ = true;
    disconnect(player_.get(), nullptr, this, nullptr);
    disconnect(player_->player(), nullptr, this, nullptr);
    CameraClipPlayer* player = player_.get();
    try {
        co_await player->dispose();
    } catch (...) {
        logLine("dispose failed", std::current_exception());
    }
}

QCoro::Task<void> CameraVideoPreview::runAction(Action action)
{
    const std::shared_ptr<bool> alive = alive_;
    if (busy_)
        co_return;
    // Sending needs a clip that opened properly. Re-record and cancel have no such condition, so a
    // clip that won't play can still be dropped.
    if (action == Action::send && (loading_ || failed_ || playback_.error || !playback_.ready))
        co_return;
    // Set before the first wait, so a second click on any of the three buttons is refused while
    // this action runs.
    busy_ = true;
    scrubFraction_.reset();
    // The player must let go of the clip before the file is deleted or passed on; some platforms
    // refuse to delete an open file.
    co_await releasePlayer();
    if (!*alive)
        co_return;
    // Re-record and cancel discard the clip, while send leaves the file in place for its callback.
    // A failed delete is only logged and doesn't keep the user on the page.
    if (action != Action::send) {
        try {
            std::optional<QString> path = clip_.path;
            co_await deleteLocalTempFile(path);
        } catch (...) {
            logLine("delete failed", std::current_exception());
        }
        if (!*alive)
            co_return;
    }
    // Copied into the coroutine frame because the callback may destroy this page, and callbacks_
    // with it, while it is still running.
    std::function<QCoro::Task<void>()> callback = callbacks_.onCancel;
    if (action == Action::reRecord)
        callback = callbacks_.onReRecord;
    else if (action == Action::send)
        callback = callbacks_.onSend;
    if (!callback)
        co_return;
    try {
        co_await callback();
    } catch (...) {
        logLine("action failed", std::current_exception());
        if (*alive) {
            // Only a failed callback opens the page for another action. After a successful one
            // busy_ stays set, so no second action can follow.
            busy_ = false;
            refresh();
        }
    }
}

void CameraVideoPreview::onLifecycle(AppLifecycleState state)
{
    // Any state other than Resumed pauses a playing clip. Nothing starts it again on return; the
    // user presses play.
    if (state == AppLifecycleState::Resumed || !playback_.playing || playerReleased_)
        return;
    startDetached(pauseForLifecycle(), QStringLiteral("CameraVideoPreview"), QStringLiteral("pause"));
}

QCoro::Task<void> CameraVideoPreview::pauseForLifecycle()
{
    CameraClipPlayer* player = player_.get();
    try {
        co_await player->pause();
    } catch (...) {
        logLine("pause failed", std::current_exception());
    }
}

// Derives the controls from the current fields, so code that changes one of them calls this
// afterwards instead of adjusting widgets itself.
void CameraVideoPreview::refresh()
{
    const AppLocalizations texts = appTextsOf(this);
    const QString duration = formatClipTime(effectiveDurationMicros());
    lengthChip_->setText(duration);
    lengthChip_->adjustSize();
    positionLabel_->setText(formatClipTime(shownPositionMicros()));
    durationLabel_->setText(duration);
    scrubber_->setProgress(progress());
    scrubber_->setInteractive(canSeek());
    scrubber_->setAccessibleName(texts.pick("视频", "Video"));
    scrubber_->setAccessibleDescription(positionLabel_->text() + QStringLiteral(" / ") + duration);

    // These three conditions exclude each other, so the centre of the page shows either the
    // spinner, the failure box or the play button.
    spinner_->setVisible(loading_);
    failureBox_->setVisible(!loading_ && showsFailure());
    playButton_->setVisible(!loading_ && !showsFailure());
    failureText_->setText(texts.pick("视频播放失败", "Couldn't play this video"));
    retryButton_->setText(texts.pick("重试", "Retry"));
    retryButton_->setEnabled(!busy_);
    // The cast holds because the constructor creates playButton_ as a PreviewButton.
    auto* play = static_cast<PreviewButton*>(playButton_);
    play->setPlaying(playback_.playing);
    play->setEnabled(!busy_);
    play->setAccessibleName(playback_.playing ? texts.pick("暂停", "Pause") : texts.pick("播放", "Play"));
    cancelButton_->setToolTip(texts.pick("取消", "Cancel"));
    cancelButton_->setAccessibleName(cancelButton_->toolTip());
    cancelButton_->setEnabled(!busy_);
    retakeButton_->setText(texts.pick("重录", "Re-record"));
    retakeButton_->setAccessibleName(retakeButton_->text());
    retakeButton_->setEnabled(!busy_);
    sendButton_->setText(texts.pick("发送", "Send"));
    sendButton_->setAccessibleName(sendButton_->text());
    sendButton_->setEnabled(sendEnabled());
    // Needed after every text change, since the length chip and the failure box may have a new
    // size and are centred by it.
    layoutChildren();
    update();
}

void CameraVideoPreview::resizeEvent(QResizeEvent*)
{
    layoutChildren();
}

void CameraVideoPreview::layoutChildren()
{
    // Low pages, such as a phone held sideways, get tighter spacing. At a height of 800 the
    // actions start at 800 - 14 - 48 = 738 and the time row at 738 - 51 - 24 = 663.
    const bool compact = height() < 520;
    const int gap = compact ? 13 : 51;
    const int bottomMargin = compact ? 8 : 14;
    cancelButton_->move(16, 14);
    lengthChip_->move((width() - lengthChip_->width()) / 2, 14 + (36 - lengthChip_->height()) / 2);
    spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
    playButton_->move((width() - playButton_->width()) / 2, (height() - playButton_->height()) / 2);
    failureBox_->adjustSize();
    failureBox_->move((width() - failureBox_->width()) / 2, (height() - failureBox_->height()) / 2);

    const int actionsTop = height() - bottomMargin - 48;
    retakeButton_->setGeometry(20, actionsTop, 112, 48);
    // Takes the width left beside the re-record button: on a 400 px page it starts at 144 and is
    // 236 px wide, ending at the 20 px margin. The max avoids a negative width on very narrow
    // pages.
    sendButton_->setGeometry(20 + 112 + 12, actionsTop, std::max(0, width() - 40 - 112 - 12), 48);
    const int rowTop = actionsTop - gap - 24;
    positionLabel_->setGeometry(20, rowTop, 36, 24);
    durationLabel_->setGeometry(width() - 20 - 36, rowTop, 36, 24);
    scrubber_->setGeometry(20 + 36 + 10, rowTop, std::max(0, width() - 40 - 72 - 20), 24);
}

void CameraVideoPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!frame_.isNull()) {
        // The clip's picture covers the page, centred and clipped.
        const QSizeF shown = QSizeF(frame_.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(
            QRectF((width() - shown.width()) / 2, (height() - shown.height()) / 2, shown.width(), shown.height()),
            frame_);
    }
    // Both fades darken the picture behind the white controls, strongest at the page's edge and
    // clear towards the middle. The lower gradient therefore runs upwards from the bottom.
    QLinearGradient top(0, 0, 0, 140);
    top.setColorAt(0, QColor(0, 0, 0, 153));
    top.setColorAt(1, QColor(0, 0, 0, 0));
    painter.fillRect(QRect(0, 0, width(), 140), top);
    QLinearGradient bottom(0, height(), 0, height() - 300);
    bottom.setColorAt(0, QColor(0, 0, 0, 153));
    bottom.setColorAt(1, QColor(0, 0, 0, 0));
    painter.fillRect(QRect(0, height() - 300, width(), 300), bottom);
}

}  // namespace quillo

/*
 * Draws two cards, one for an attachment being uploaded and one for an attachment that can be
 * downloaded, and handles the taps on them. Both ask their service for the transfer's state
 * whenever they need it, and the service's change signal makes them start or stop animations and
 * invalidate themselves. layout() measures the texts, stores the rectangles and registers the tap
 * areas for the state of that moment. paintPart() draws into those rectangles, so it relies on an
 * earlier layout() and has to use the same fonts. Tap handlers hold copies of what they need
 * instead of the bubble, which may be gone before their work ends.
 */
#include "lib/messages/views/file_bubbles.h"

#include "lib/app/file_kind.h"
#include "lib/app/toast_controller.h"
#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/media/attachment_cache.h"
#include "lib/media/attachment_upload.h"
#include "lib/media/file_opener.h"
#include "lib/media/upload_progress.h"
#include "lib/media/views/media_symbols.h"
#include "lib/messages/file_card_rules.h"
#include "lib/messages/views/event_symbols.h"
#include "lib/messages/views/message_painting.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quillo {

namespace {

constexpr int kMinCardWidth = 220;
constexpr int kMaxCardWidth = 260;
constexpr int kPadding = 10;
constexpr int kIcon = 44;
constexpr int kGap = 10;
constexpr qint64 kRingMs = 200;
constexpr qint64 kPopMs = 220;
constexpr qint64 kFadeMs = 200;
// The first two belong to the failed upload card, as the colour of its refresh glyph and of its
// status text. kErrorRed is the failed status text of a download card that isn't the user's own.
const QColor kResendRed(0xE5, 0x48, 0x4D);
const QColor kLightRed(0xFF, 0xB4, 0xB4);
const QColor kErrorRed(0xE5, 0x39, 0x35);

QColor white(double opacity)
{
    QColor color(Qt::white);
    color.setAlphaF(opacity);
    return color;
}

// Elastic ease-out with a period of 0.4: overshoots and settles at 1.
double elasticOut(double t)
{
    // The ends are pinned because the curve itself only comes near 1: at t = 1 it would give about
    // 1.001. In between it passes 1 early, with 1.0 at t = 0.1 and the peak region around 1.25 at
    // t = 0.2.
    if (t <= 0)
        return 0;
    if (t >= 1)
        return 1;
    const double period = 0.4;
    return std::pow(2.0, -10.0 * t) * std::sin((t - period / 4.0) * (2.0 * std::numbers::pi) / period) + 1.0;
}

// With a value the arc shows that fraction of a turn; without one it is a quarter arc placed by
// spinPhase, where 0 to 1 is one full turn. The track is drawn in full either way.
void drawRing(QPainter& painter, const QRectF& box, std::optional<double> value, const QColor& color,
              const QColor& track, double spinPhase = 0)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Half of the 3 px pen falls outside the ellipse it follows, so the inset of 1.5 keeps the
    // stroke within the box.
    const QRectF ring = box.adjusted(1.5, 1.5, -1.5, -1.5);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(track, 3));
    painter.drawEllipse(ring);
    painter.setPen(QPen(color, 3, Qt::SolidLine, Qt::RoundCap));
    if (value) {
        // Qt counts angles in sixteenths of a degree, counter-clockwise from three o'clock. The
        // arc therefore starts at 90 * 16, the top, and a negative span runs clockwise: 0.25 gives
        // -1440, a quarter turn to three o'clock. At 0 only the track is visible.
        if (*value > 0)
            painter.drawArc(ring, 90 * 16, -static_cast<int>(std::lround(*value * 360 * 16)));
    } else {
        // A quarter turning round.
        const int start = 90 * 16 - static_cast<int>(std::lround(spinPhase * 360 * 16));
        painter.drawArc(ring, start, -90 * 16);
    }
    painter.restore();
}

// The sent check: a white check in a dot of the accent, inside a ring of the
// card's colour, scaled about its centre.
void drawCheckBadge(QPainter& painter, const QRect& icon, const QColor& cardColor, double scale)
{
    if (scale <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // QRect::right() and bottom() are the last pixel inside, so an icon at 10 with a side of 44
    // has them at 53 and the badge's centre at 49. Moving the origin there makes the scaling work
    // about the centre and not the card's corner.
    const QPointF centre(icon.right() - 4, icon.bottom() - 4);
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.setPen(Qt::NoPen);
    painter.setBrush(cardColor);
    // The radius of 9 under the accent dot's 7 leaves a 2 px rim that separates the badge from the
    // icon.
    painter.drawEllipse(QPointF(0, 0), 9, 9);
    painter.setBrush(kMessageAccent);
    painter.drawEllipse(QPointF(0, 0), 7, 7);
    drawMessageSymbol(painter, QRectF(-5.5, -5.5, 11, 11), MessageSymbol::Check, Qt::white);
    painter.restore();
}

void drawTextLines(QPainter& painter, const QRect& box, const QStringList& lines, const QFont& font,
                   Qt::Alignment alignment = Qt::AlignLeft)
{
    painter.setFont(font);
    // The box gives only the left edge, the top and the width; its height is not checked here.
    // Callers need a box that was measured with the same font and the same line count.
    const int lineHeight = QFontMetrics(font).height();
    int y = box.top();
    for (const QString& line : lines) {
        painter.drawText(QRect(box.left(), y, box.width(), lineHeight), alignment | Qt::AlignVCenter, line);
        y += lineHeight;
    }
}

QFont titleFont()
{
    return messageFont(13.5, QFont::Bold);
}

// The owner's pin on the cached file while the system opens or shares it.
class CachePin {
public:
    // A message without an attachment id, or an app without a registered cache, leaves cache_ null
    // and the pin does nothing. Otherwise the shared pointer keeps the cache object alive until
    // the destructor has given the pin back.
    explicit CachePin(const ChatMessage& message) : id_(message->attachmentId().value_or(QString()).trimmed())
    {
        auto& locator = ServiceLocator::instance();
        if (!id_.isEmpty() && locator.isRegistered<AttachmentCache>()) {
            cache_ = locator.get<AttachmentCache>();
            cache_->acquire(id_);
        }
    }
    ~CachePin()
    {
        if (cache_)
            cache_->release(id_);
    }
    // A copy would release the same id a second time for a single acquire().
    CachePin(const CachePin&) = delete;
    CachePin& operator=(const CachePin&) = delete;

private:
    QString id_;
    std::shared_ptr<AttachmentCache> cache_;
};

// The pointer turns null when the bubble's alive_ object is destroyed, so a task that ends after
// its bubble shows no toast.
void toastIfShown(const QPointer<QObject>& alive, const QString& text)
{
    if (alive)
        showToast(text);
}

// All parameters are taken by value because they live in the coroutine's frame, and the caller's
// objects may be gone when it resumes. Taking the message or the texts by reference could leave
// them dangling after the first co_await.
QCoro::Task<void> openSaved(QPointer<QObject> alive, ChatMessage message,
                            std::shared_ptr<AttachmentDownloadService> downloads, AppLocalizations texts)
{
    const QString failure = texts.pick("无法打开此文件", "Could not open this file");
    const AttachmentDownloadState state = downloads ? downloads->stateOf(message) : AttachmentDownloadState::idle();
    // The recorded path alone isn't enough, since the file may have been removed from the disk
    // after the state was stored.
    if (state.localPath && QFileInfo::exists(*state.localPath)) {
        FileOpenOutcome outcome = FileOpenOutcome::failed;
        {
            // The pin lives across the co_await, so it is held until the opening has finished, and
            // this block gives it back before the toast is shown.
            const CachePin pin(message);
            try {
                auto opening = openLocalFile(*state.localPath, message->fileName());
                outcome = co_await std::move(opening);
            } catch (...) {
                // An exception is turned into the failed outcome, so it leads to the same toast as
                // a reported failure and doesn't leave the coroutine.
                outcome = FileOpenOutcome::failed;
            }
        }
        if (outcome == FileOpenOutcome::failed)
            toastIfShown(alive, failure);
        co_return;
    }
    // Without a usable file the service is asked to renew its state before the user is told, so
    // the card can stop offering a file that is no longer there.
    if (downloads)
        co_await downloads->refreshState(message);
    toastIfShown(alive, failure);
}

// Follows the same path as openSaved(), but the file manager call is not awaited, so the pin
// covers just that call and the toast after it.
QCoro::Task<void> shareSaved(QPointer<QObject> alive, ChatMessage message,
                             std::shared_ptr<AttachmentDownloadService> downloads, AppLocalizations texts)
{
    const QString failure = texts.pick("无法分享此文件", "Could not share this file");
    const AttachmentDownloadState state = downloads ? downloads->stateOf(message) : AttachmentDownloadState::idle();
    if (state.localPath && QFileInfo::exists(*state.localPath)) {
        const CachePin pin(message);
        if (!revealInFileManager(*state.localPath))
            toastIfShown(alive, failure);
        co_return;
    }
    if (downloads)
        co_await downloads->refreshState(message);
    toastIfShown(alive, failure);
}

}  // namespace

// ---------------------------------------------------------------------------
// FileUploadBubble

FileUploadBubble::FileUploadBubble(ChatMessage message, std::shared_ptr<AttachmentUpload> uploads, PartContext context)
    : PaintedPart(context), message_(std::move(message)), uploads_(uploadServiceFor(std::move(uploads))),
      pop_(std::make_unique<PartAnimation>(*this, kPopMs)), ring_(std::make_unique<PartAnimation>(*this, kRingMs))
{
    // This connection has no receiver object that would end it, and the lambda captures the bubble
    // itself. The destructor therefore has to disconnect it by hand.
    jobsConnection_ = QObject::connect(uploads_.get(), &AttachmentUploadJobs::jobsChanged, [this] { onJobsChanged(); });
    const std::optional<AttachmentUploadSnapshot> current = job();
    const AttachmentUploadStatus status = fileUploadStatusOf(message_, current);
    // Equal ends mean that a bubble created in the middle of an upload shows its progress at once
    // and doesn't sweep up from zero. A message without a job starts at 0.
    ringTo_ = ringFrom_ = current ? uploadProgressFraction(current->state).value_or(0) : 0;
    sentShown_ = status == AttachmentUploadStatus::Sent;
    // The fixed value stands in for the animation until playPop() clears it: 1 for a badge that is
    // simply there, 0 for one that has yet to appear.
    popValueOverride_ = sentShown_ ? 1.0 : 0.0;
    if (sentShown_ && !context.reducedMotion)
        playPop();
    if (status == AttachmentUploadStatus::WaitingForNetwork && !context.reducedMotion)
        startBlink();
    // The transitions compare against this value, so it has to hold the status that the animations
    // above were set up for.
    lastStatus_ = status;
}

FileUploadBubble::~FileUploadBubble()
{
    QObject::disconnect(jobsConnection_);
    // Gives back the animation clock if the bubble goes away while it still blinks.
    stopBlink();
}

std::optional<AttachmentUploadSnapshot> FileUploadBubble::job() const
{
    return uploads_->uploadStateOf(uploadKeyOf(message_));
}

AttachmentUploadStatus FileUploadBubble::status() const
{
    return fileUploadStatusOf(message_, job());
}

QString FileUploadBubble::title() const
{
    return fileCardTitle(message_, context().texts);
}

QString FileUploadBubble::statusLine() const
{
    const std::optional<AttachmentUploadSnapshot> current = job();
    return fileUploadStatusLine(message_, fileUploadStatusOf(message_, current), current, context().texts);
}

double FileUploadBubble::ringValue() const
{
    // An animation that isn't running and stands at 0 has not moved the ring yet, so the target
    // itself is shown. Otherwise the value lies between the two ends: from 0.2 to 0.6, halfway
    // gives 0.4.
    if (!ring_->isRunning() && ring_->value() <= 0)
        return ringTo_;
    return ringFrom_ + (ringTo_ - ringFrom_) * ring_->value();
}

double FileUploadBubble::popValue() const
{
    // The order matters: reduced motion wins over everything, then a fixed value, and only then
    // the animation.
    if (context().reducedMotion)
        return 1.0;
    if (popValueOverride_)
        return *popValueOverride_;
    return pop_->value();
}

double FileUploadBubble::badgeScale() const
{
    // The badge starts at 0.4 of its size and settles at 1. At a pop value of 0.2 the elastic
    // curve gives 1.25, so the scale is 0.4 + 0.6 * 1.25 = 1.15 for a moment.
    return 0.4 + 0.6 * elasticOut(popValue());
}

double FileUploadBubble::statusOpacity() const
{
    if (!blinkStartMs_)
        return 1.0;
    const double target = blinkOn_ ? 1.0 : 0.65;
    // Before the first flip there is nothing to fade from, and with reduced motion the opacity
    // steps straight to its target.
    if (!lastFlipMs_ || context().reducedMotion)
        return target;
    const double from = blinkOn_ ? 0.65 : 1.0;
    // The clamp holds the target once the fade is over. For example, 100 ms after a flip to the
    // dim phase t is 0.5, and the opacity is 1.0 - 0.35 * 0.5 = 0.825.
    const double t = std::clamp(double(context().animationClock()->nowMs() - *lastFlipMs_) / kFadeMs, 0.0, 1.0);
    return from + (target - from) * t;
}

void FileUploadBubble::playPop()
{
    // While an override is set popValue() returns it and ignores the animation, so it has to go
    // before the start can be seen.
    popValueOverride_.reset();
    pop_->start();
}

void FileUploadBubble::startBlink()
{
    // A second start would acquire the clock again although stopBlink() releases it once, and it
    // would also restart the rhythm.
    if (blinkStartMs_)
        return;
    const std::shared_ptr<AnimationClock> clock = context().animationClock();
    blinkOn_ = true;
    blinkStartMs_ = clock->nowMs();
    lastFlipMs_.reset();
    clock->acquire();
    // Remembers that one acquire() is open, so that stopBlink() can be called at any time and
    // still releases the clock exactly once.
    clockHeld_ = true;
    tickConnection_ = QObject::connect(clock.get(), &AnimationClock::tick, [this] { onClockTick(); });
}

void FileUploadBubble::stopBlink()
{
    // Also runs from the destructor of a bubble that never blinked. Disconnecting an empty
    // connection does nothing in Qt, and clockHeld_ keeps the release from happening.
    QObject::disconnect(tickConnection_);
    if (clockHeld_) {
        context().animationClock()->release();
        clockHeld_ = false;
    }
    blinkStartMs_.reset();
    lastFlipMs_.reset();
    blinkOn_ = true;
}

void FileUploadBubble::onClockTick()
{
    if (!blinkStartMs_)
        return;
    const qint64 now = context().animationClock()->nowMs();
    // The phase is counted from the start and not from the last tick, so late or uneven ticks
    // don't make the blinking drift. A tick after 2.5 periods gives 2 flips, which is even and so
    // the bright phase.
    const qint64 flips = (now - *blinkStartMs_) / kBlinkMs;
    const bool on = flips % 2 == 0;
    const bool fading = lastFlipMs_ && now - *lastFlipMs_ <= kFadeMs;
    if (on != blinkOn_) {
        blinkOn_ = on;
        // The time at which the flip was due is stored, not the time of this tick. After a late
        // tick the fade is then already as far along as it should be.
        lastFlipMs_ = *blinkStartMs_ + flips * kBlinkMs;
        requestRepaint();
    } else if (fading) {
        requestRepaint();
    }
}

// Called for a new message and for a changed job alike. sentShown_ lets the badge pop once per
// arrival at Sent, however often that status is reported, and leaving Sent sets it back so that a
// later success pops again. blinkStartMs_ guards the blinking in the same way.
void FileUploadBubble::applyStatusChange(AttachmentUploadStatus now, AttachmentUploadStatus before)
{
    if (now == AttachmentUploadStatus::Sent && !sentShown_) {
        sentShown_ = true;
        playPop();
    } else if (now != AttachmentUploadStatus::Sent && before == AttachmentUploadStatus::Sent) {
        sentShown_ = false;
        popValueOverride_ = 0.0;
    }
    if (now == AttachmentUploadStatus::WaitingForNetwork && !blinkStartMs_)
        startBlink();
    else if (now != AttachmentUploadStatus::WaitingForNetwork && blinkStartMs_)
        stopBlink();
}

void FileUploadBubble::setMessage(ChatMessage message)
{
    // Has to be read before the message is replaced, since the status and the job's key both come
    // from message_.
    const AttachmentUploadStatus before = fileUploadStatusOf(message_, job());
    message_ = std::move(message);
    const AttachmentUploadStatus now = status();
    applyStatusChange(now, before);
    // Keeps the next job signal from treating this same change as a new one.
    lastStatus_ = now;
    onProgress();
    invalidate();
}

void FileUploadBubble::onProgress()
{
    const std::optional<AttachmentUploadSnapshot> current = job();
    const double target = current ? uploadProgressFraction(current->state).value_or(0) : 0;
    // Job signals that don't change the fraction must not restart the animation.
    if (target == ringTo_)
        return;
    // ringValue() uses both ends, so it is read before ringTo_ changes. If the ring is at 0.4 on
    // its way from 0.2 to 0.6 and the target becomes 0.8, it goes on from 0.4 without a jump.
    ringFrom_ = ringValue();
    ringTo_ = target;
    ring_->start();
}

void FileUploadBubble::onJobsChanged()
{
    // A job changes without a new record of its message (progress, a park
    // while offline), so the same transitions as for a new record apply.
    const AttachmentUploadStatus now = status();
    applyStatusChange(now, lastStatus_);
    lastStatus_ = now;
    onProgress();
    invalidate();
}

QString FileUploadBubble::accessibleName() const
{
    const AttachmentUploadStatus current = status();
    // A failed upload is announced by what the user can do about it, in place of the title and
    // status.
    if (current == AttachmentUploadStatus::Failed)
        return context().pick("上传失败，双击重试", "Upload failed, double tap to retry");
    return title() + QStringLiteral(", ") + statusLine();
}

QSize FileUploadBubble::layout(int width)
{
    // The minimum wins over the offered width: 400 gives 260, 240 stays 240, and 100 gives 220,
    // wider than what was offered.
    const int cardWidth = std::max(kMinCardWidth, std::min(width, kMaxCardWidth));
    icon_ = QRect(kPadding, kPadding, kIcon, kIcon);
    // right() is the last pixel inside the icon, hence the + 1: 53 + 1 + 10 puts the text column
    // at 64. A card 260 wide leaves it 186 px.
    const int columnLeft = icon_.right() + 1 + kGap;
    const int columnWidth = std::max(0, cardWidth - kPadding - columnLeft);
    const int titleHeight = QFontMetrics(titleFont()).height();
    titleRect_ = QRect(columnLeft, kPadding, columnWidth, titleHeight);
    // paintPart() wraps the status line again, so its choice of font has to match this one, or the
    // text may need more lines than are reserved here.
    const QFont statusFont =
        messageFont(12, status() == AttachmentUploadStatus::Uploading ? QFont::DemiBold : QFont::Normal);
    // At least one line is reserved even if wrapping yields none, and the limit of 2 keeps a long
    // status from stretching the card.
    const int statusLines = std::max<int>(1, wrappedLines(statusLine(), statusFont, columnWidth, 2).size());
    statusRect_ =
        QRect(columnLeft, titleRect_.bottom() + 1 + 3, columnWidth, statusLines * QFontMetrics(statusFont).height());
    int bottom = std::max(icon_.bottom(), statusRect_.bottom());
    // A null rectangle tells paintPart() that there is no caption, so one left from an earlier
    // layout has to be cleared.
    captionRect_ = QRect();
    if (!message_->content.isEmpty()) {
        const QFont captionFont = messageFont(15);
        // Rounded up to whole pixels so that lines are never closer than intended: a font height
        // of 18 gives 19.5 and so 20.
        const int lineHeight = static_cast<int>(std::ceil(QFontMetrics(captionFont).height() * 1.3 / 1.2));
        const int lines =
            static_cast<int>(wrappedLines(message_->content, captionFont, cardWidth - 2 * kPadding, 1000).size());
        captionRect_ = QRect(kPadding, bottom + 1 + 8, cardWidth - 2 * kPadding, lines * lineHeight);
        bottom = captionRect_.bottom();
    }

    const QString key = uploadKeyOf(message_);
    // The handlers below capture the service and the key by value. They don't touch the bubble,
    // and the shared pointer keeps the service alive for as long as a handler exists.
    const std::shared_ptr<AttachmentUpload> uploads = uploads_;
    switch (status()) {
    case AttachmentUploadStatus::Uploading:
    case AttachmentUploadStatus::WaitingForNetwork:
        addHitArea({icon_, [uploads, key](const TapContext&) { uploads->cancelIfStale(key); }, Qt::PointingHandCursor,
                    context().pick("取消上传", "Cancel upload"), context().pick("取消上传", "Cancel upload"),
                    QAccessible::Button, QStringLiteral("cancelUpload")});
        break;
    case AttachmentUploadStatus::Failed:
        addHitArea({icon_,
                    [uploads, key](const TapContext&) {
                        startDetached(uploads->retry(key), QStringLiteral("FileUploadBubble"), QStringLiteral("retry"));
                    },
                    Qt::PointingHandCursor, context().pick("重新发送", "Resend"), context().pick("重新发送", "Resend"),
                    QAccessible::Button, QStringLiteral("resend")});
        break;
    // Once sent, the card has no tap area at all.
    case AttachmentUploadStatus::Sent: break;
    }
    // bottom is the last used pixel row, so the height needs one more besides the padding.
    return {cardWidth, bottom + 1 + kPadding};
}

void FileUploadBubble::paintPart(QPainter& painter)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect card(QPoint(0, 0), size());
    // The card itself is a translucent black laid over what is behind it, but the badge's rim has
    // to cover the icon, so it needs an opaque colour.
    const QColor cardColor = QColor(0x13, 0x6A, 0xD6);  // the accent darkened by the tint
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 41));
    painter.drawRoundedRect(card, 14, 14);

    const AttachmentUploadStatus current = status();
    const QRectF icon(icon_);
    const QRectF glyph = icon.adjusted(12, 12, -12, -12);
    switch (current) {
    case AttachmentUploadStatus::Uploading:
    case AttachmentUploadStatus::WaitingForNetwork:
        painter.setBrush(white(0.2));
        painter.drawEllipse(icon.adjusted(2, 2, -2, -2));
        drawMediaSymbol(painter, glyph, MediaSymbol::Close, Qt::white);
        drawRing(painter, icon, ringValue(), Qt::white, white(0.3));
        break;
    case AttachmentUploadStatus::Failed:
        painter.setBrush(white(0.2));
        painter.drawEllipse(icon);
        drawMessageSymbol(painter, glyph, MessageSymbol::Refresh, kResendRed);
        break;
    case AttachmentUploadStatus::Sent: {
        const QString name = message_->fileName().value_or(QString());
        painter.setBrush(Qt::white);
        painter.drawEllipse(icon);
        drawFileIcon(painter, glyph, fileIconFor(name), fileTypeGroup(name));
        drawCheckBadge(painter, icon_, cardColor, badgeScale());
        break;
    }
    }

    painter.setPen(Qt::white);
    painter.setFont(titleFont());
    painter.drawText(titleRect_, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(titleFont()).elidedText(title(), Qt::ElideRight, titleRect_.width()));

    QColor statusColor = white(0.85);
    if (current == AttachmentUploadStatus::Failed)
        statusColor = kLightRed;
    if (current == AttachmentUploadStatus::WaitingForNetwork)
        statusColor = QColor(Qt::white);
    // The inner save and restore confine the blinking opacity to the status line; without them the
    // caption would fade along with it.
    painter.save();
    if (current == AttachmentUploadStatus::WaitingForNetwork)
        painter.setOpacity(statusOpacity());
    painter.setPen(statusColor);
    const QFont statusFont =
        messageFont(12, current == AttachmentUploadStatus::Uploading ? QFont::DemiBold : QFont::Normal);
    drawTextLines(painter, statusRect_, wrappedLines(statusLine(), statusFont, statusRect_.width(), 2), statusFont);
    painter.restore();

    // The rectangle is null only when layout() found no caption text.
    if (!captionRect_.isNull()) {
        painter.setPen(Qt::white);
        const QFont captionFont = messageFont(15);
        const QStringList lines = wrappedLines(message_->content, captionFont, captionRect_.width(), 1000);
        // layout() made the height as lines times line height, so with the same font and width the
        // division gives that line height back: 60 px for 3 lines is 20. The check for an empty
        // list avoids a division by zero.
        const int lineHeight = lines.isEmpty() ? 0 : captionRect_.height() / static_cast<int>(lines.size());
        painter.setFont(captionFont);
        int y = captionRect_.top();
        for (const QString& line : lines) {
            painter.drawText(QRect(captionRect_.left(), y, captionRect_.width(), lineHeight),
                             Qt::AlignLeft | Qt::AlignVCenter, line);
            y += lineHeight;
        }
    }
    painter.restore();
}

// ---------------------------------------------------------------------------
// FileDownloadBubble

FileDownloadBubble::FileDownloadBubble(ChatMessage message, bool own, PartContext context,
                                       std::shared_ptr<AttachmentDownloadService> downloads)
    : PaintedPart(context), message_(std::move(message)), own_(own), downloads_(std::move(downloads)),
      alive_(std::make_unique<QObject>()), spin_(std::make_unique<PartAnimation>(*this, 1000))
{
    auto& locator = ServiceLocator::instance();
    // A service passed in takes precedence over the registered one. With neither, downloads_ stays
    // null, which the methods below allow for by treating the state as idle.
    if (!downloads_ && locator.isRegistered<AttachmentDownloadService>())
        downloads_ = locator.get<AttachmentDownloadService>();
    if (downloads_) {
        // alive_ is both the receiver of this connection and the object that running tasks watch
        // to learn whether the bubble still exists.
        changedConnection_ = QObject::connect(downloads_.get(), &AttachmentDownloadService::changed, alive_.get(),
                                              [this] { onStateChanged(); });
    }
    refreshFromCache();
    // Applies the state the service already knows, without waiting for the refresh started above.
    onStateChanged();
}

FileDownloadBubble::~FileDownloadBubble()
{
    // Done before the members are destroyed, so a signal can't reach a bubble that is half gone.
    QObject::disconnect(changedConnection_);
}

void FileDownloadBubble::refreshFromCache()
{
    if (!downloads_)
        return;
    startDetached(downloads_->refreshState(message_), QStringLiteral("FileDownloadBubble"),
                  QStringLiteral("refresh state"));
}

void FileDownloadBubble::onStateChanged()
{
    const AttachmentDownloadState current = state();
    // A total below 1 means the size isn't known, so no fraction can be shown and the ring turns
    // instead. As soon as a total arrives the spin is reset.
    const bool spinning = current.status == AttachmentDownloadStatus::downloading && current.totalBytes < 1;
    // The checks on isRunning() keep each progress signal from starting the turn over.
    if (spinning && !spin_->isRunning())
        spin_->start(PartAnimation::Mode::Repeat);
    else if (!spinning && spin_->isRunning())
        spin_->reset();
    invalidate();
}

void FileDownloadBubble::setMessage(ChatMessage message)
{
    // Compared before the old message is overwritten. A new record of the same attachment, for
    // instance an edited one, doesn't ask the service to refresh again.
    const bool otherFile = message->attachmentId() != message_->attachmentId();
    message_ = std::move(message);
    if (otherFile)
        refreshFromCache();
    onStateChanged();
}

AttachmentDownloadState FileDownloadBubble::state() const
{
    return downloads_ ? downloads_->stateOf(message_) : AttachmentDownloadState::idle();
}

QString FileDownloadBubble::title() const
{
    return fileCardTitle(message_, context().texts);
}

QString FileDownloadBubble::statusLine() const
{
    return fileDownloadStatusLine(message_, state(), context().texts);
}

std::optional<QString> FileDownloadBubble::footnote() const
{
    return fileDownloadFootnote(state(), context().texts);
}

bool FileDownloadBubble::showsPills() const
{
    return state().status == AttachmentDownloadStatus::downloaded;
}

QString FileDownloadBubble::accessibleName() const
{
    return title() + QStringLiteral(", ") + statusLine();
}

QCoro::Task<void> FileDownloadBubble::openFile()
{
    const QPointer<QObject> alive(alive_.get());
    return FileBubbleActions::open(alive, message_, downloads_);
}

QCoro::Task<void> FileDownloadBubble::openSavedFile()
{
    // Opens only a file that is already on the disk, and otherwise ends in a toast. The task gets
    // copies and a watching pointer, so it can outlive the bubble.
    return openSaved(QPointer<QObject>(alive_.get()), message_, downloads_, context().texts);
}

QCoro::Task<void> FileDownloadBubble::shareSavedFile()
{
    return shareSaved(QPointer<QObject>(alive_.get()), message_, downloads_, context().texts);
}

void FileDownloadBubble::cancelDownload()
{
    if (downloads_)
        downloads_->cancel(message_);
}

QSize FileDownloadBubble::layout(int width)
{
    // One snapshot of the state decides the fonts, rectangles and tap areas below.
    const AttachmentDownloadState current = state();
    const int cardWidth = std::max(kMinCardWidth, std::min(width, kMaxCardWidth));
    icon_ = QRect(kPadding, kPadding, kIcon, kIcon);
    const int columnLeft = icon_.right() + 1 + kGap;
    const int columnWidth = std::max(0, cardWidth - kPadding - columnLeft);
    titleRect_ = QRect(columnLeft, kPadding, columnWidth, QFontMetrics(titleFont()).height());
    const QFont statusFont =
        messageFont(12, current.status == AttachmentDownloadStatus::idle ? QFont::Normal : QFont::DemiBold);
    const int statusLines = std::max<int>(1, wrappedLines(statusLine(), statusFont, columnWidth, 2).size());
    statusRect_ =
        QRect(columnLeft, titleRect_.bottom() + 1 + 3, columnWidth, statusLines * QFontMetrics(statusFont).height());
    // Kept apart from the part's full size because the pills and the footnote lie under the card,
    // outside its painted background.
    card_ = QRect(0, 0, cardWidth, std::max(icon_.bottom(), statusRect_.bottom()) + 1 + kPadding);

    const QFont smallFont = messageFont(11);
    const QFont pillFont = messageFont(11, QFont::Bold);
    int bottom = card_.bottom();
    // paintPart() draws a pill or the footnote only if its rectangle isn't null, so those of the
    // previous state have to be cleared first.
    openPill_ = sharePill_ = footRect_ = QRect();
    if (current.status == AttachmentDownloadStatus::downloaded) {
        const QFontMetrics metrics(pillFont);
        const int height = metrics.height() + 8;
        const QString open = context().pick("打开", "Open");
        const QString share = context().pick("分享", "Share");
        // Each pill is its text plus 8 px on either side. If the first text is 30 px wide, its
        // pill runs from 4 to 49, and the second begins at 49 + 1 + 8 = 58.
        openPill_ = QRect(4, card_.bottom() + 1 + 3, metrics.horizontalAdvance(open) + 16, height);
        sharePill_ = QRect(openPill_.right() + 1 + 8, openPill_.top(), metrics.horizontalAdvance(share) + 16, height);
        bottom = openPill_.bottom();
    } else if (const std::optional<QString> foot = footnote()) {
        footRect_ = QRect(4, card_.bottom() + 1 + 3, cardWidth - 8, QFontMetrics(smallFont).height());
        bottom = footRect_.bottom();
    }

    // The handlers capture these copies and not the bubble, since a task started by a tap may
    // still be running after the bubble is gone.
    const QPointer<QObject> alive(alive_.get());
    const ChatMessage message = message_;
    const std::shared_ptr<AttachmentDownloadService> downloads = downloads_;
    const AppLocalizations texts = context().texts;
    const auto runOpen = [alive, message, downloads](const TapContext&) {
        startDetached(FileBubbleActions::open(alive, message, downloads), QStringLiteral("FileDownloadBubble"),
                      QStringLiteral("open"));
    };
    const auto runOpenSaved = [alive, message, downloads, texts](const TapContext&) {
        startDetached(openSaved(alive, message, downloads, texts), QStringLiteral("FileDownloadBubble"),
                      QStringLiteral("open saved file"));
    };
    const auto runShare = [alive, message, downloads, texts](const TapContext&) {
        startDetached(shareSaved(alive, message, downloads, texts), QStringLiteral("FileDownloadBubble"),
                      QStringLiteral("share saved file"));
    };
    // During a download the card is not tappable, which leaves cancelling on the icon as the only
    // action.
    if (current.status != AttachmentDownloadStatus::downloading)
        addHitArea({card_, runOpen, Qt::PointingHandCursor, {}, title(), QAccessible::Button, QStringLiteral("card")});
    switch (current.status) {
    case AttachmentDownloadStatus::idle:
        addHitArea({icon_, runOpen, Qt::PointingHandCursor, context().pick("下载", "Download"),
                    context().pick("下载", "Download"), QAccessible::Button, QStringLiteral("download")});
        break;
    case AttachmentDownloadStatus::downloading:
        addHitArea({icon_,
                    [downloads, message](const TapContext&) {
                        if (downloads)
                            downloads->cancel(message);
                    },
                    Qt::PointingHandCursor, context().pick("取消下载", "Cancel download"),
                    context().pick("取消下载", "Cancel download"), QAccessible::Button,
                    QStringLiteral("cancelDownload")});
        break;
    case AttachmentDownloadStatus::downloaded:
        // The icon and the pill open the file at hand, whereas the card goes through the general
        // open action in this state too.
        addHitArea({icon_, runOpenSaved, Qt::PointingHandCursor, context().pick("打开", "Open"),
                    context().pick("打开", "Open"), QAccessible::Button, QStringLiteral("openIcon")});
        addHitArea({openPill_,
                    runOpenSaved,
                    Qt::PointingHandCursor,
                    {},
                    context().pick("打开", "Open"),
                    QAccessible::Button,
                    QStringLiteral("open")});
        addHitArea({sharePill_,
                    runShare,
                    Qt::PointingHandCursor,
                    {},
                    context().pick("分享", "Share"),
                    QAccessible::Button,
                    QStringLiteral("share")});
        break;
    case AttachmentDownloadStatus::failed:
        // Retrying takes the same action as the first download.
        addHitArea({icon_, runOpen, Qt::PointingHandCursor, context().pick("重试", "Retry"),
                    context().pick("重试", "Retry"), QAccessible::Button, QStringLiteral("retry")});
        break;
    }
    return {cardWidth, bottom + 1};
}

void FileDownloadBubble::paintPart(QPainter& painter)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const AttachmentDownloadState current = state();
    const bool dark = context().isDark();
    // An own message uses white text in both themes; the theme only matters for the others.
    const QColor textColor = own_ ? QColor(Qt::white) : (dark ? QColor(0xF1, 0xF5, 0xF9) : QColor(0x0F, 0x17, 0x2A));
    QColor tint = textColor;
    tint.setAlphaF(0.06);
    const QColor cardColor = own_ ? QColor(0, 0, 0, 41) : tint;
    painter.setPen(Qt::NoPen);
    painter.setBrush(cardColor);
    painter.drawRoundedRect(card_, 14, 14);

    const QRectF icon(icon_);
    const QRectF glyph = icon.adjusted(12, 12, -12, -12);
    painter.setBrush(own_ ? white(0.2) : kMessageAccent);
    painter.drawEllipse(icon);
    switch (current.status) {
    case AttachmentDownloadStatus::idle: drawEventSymbol(painter, glyph, EventSymbol::DownArrow, Qt::white); break;
    case AttachmentDownloadStatus::downloading: {
        drawMediaSymbol(painter, glyph, MediaSymbol::Close, Qt::white);
        // The spin value has an effect only when downloadFraction() gives no value; with one,
        // drawRing() draws the arc from the top.
        drawRing(painter, icon.adjusted(0.5, 0.5, -0.5, -0.5), downloadFraction(current), Qt::white, white(0.35),
                 spin_->value());
        break;
    }
    case AttachmentDownloadStatus::downloaded:
        drawFileIcon(painter, glyph, FileIcon::Pdf, Qt::white);
        // The rim colour is opaque for the same reason as in the upload card. The fixed scale of 1
        // shows the badge without a pop.
        drawCheckBadge(painter, icon_,
                       own_ ? QColor(0x13, 0x6A, 0xD6) : (dark ? QColor(0x1E, 0x29, 0x3B) : QColor(Qt::white)), 1.0);
        break;
    case AttachmentDownloadStatus::failed: drawMessageSymbol(painter, glyph, MessageSymbol::Refresh, Qt::white); break;
    }

    painter.setPen(textColor);
    painter.setFont(titleFont());
    painter.drawText(titleRect_, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(titleFont()).elidedText(title(), Qt::ElideRight, titleRect_.width()));
    QColor statusColor = textColor;
    // On an own card the status keeps the white of the text in every state, a failure included;
    // the colours below apply to the other side's card.
    if (!own_) {
        if (current.status == AttachmentDownloadStatus::failed)
            statusColor = kErrorRed;
        else if (current.status != AttachmentDownloadStatus::idle)
            statusColor = kMessageAccent;
        else
            statusColor.setAlphaF(0.6);
    }
    painter.setPen(statusColor);
    // Has to be the font chosen in layout(), since statusRect_ was measured with it.
    const QFont statusFont =
        messageFont(12, current.status == AttachmentDownloadStatus::idle ? QFont::Normal : QFont::DemiBold);
    drawTextLines(painter, statusRect_, wrappedLines(statusLine(), statusFont, statusRect_.width(), 2), statusFont);

    if (!footRect_.isNull()) {
        painter.setPen(own_ ? white(0.85) : QColor(0x8A, 0x93, 0xA3));
        painter.setFont(messageFont(11));
        // The footnote is read afresh, so it may have vanished since layout(); an empty text is
        // drawn then.
        painter.drawText(footRect_, Qt::AlignLeft | Qt::AlignVCenter, footnote().value_or(QString()));
    }
    // layout() sets and clears both pills together, so checking one is enough.
    if (!openPill_.isNull()) {
        painter.setPen(own_ ? QColor(Qt::white) : kMessageAccent);
        painter.setFont(messageFont(11, QFont::Bold));
        painter.drawText(openPill_, Qt::AlignCenter, context().pick("打开", "Open"));
        painter.drawText(sharePill_, Qt::AlignCenter, context().pick("分享", "Share"));
    }
    painter.restore();
}

}  // namespace quillo

/*
 * Lays out and paints one chat message by recording draw closures. The constructor chooses a view
 * and makes the parts it needs; layout measures them, puts them in place and fills a list of
 * closures, which paintPart then replays in order, so layout has to run before painting. Media
 * cards are the exception: they are made and refreshed during layout from the state of the upload,
 * thumbnail and playback services, whose change signals invalidate the bubble. Services, parts and
 * closures live in Impl, while the busy state of a reply tap is shared with its task and may
 * outlive the bubble.
 */
#include "lib/messages/views/message_bubble.h"

#include "lib/app/theme/app_theme.h"
#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/media/attachment_download_service.h"
#include "lib/media/attachment_upload.h"
#include "lib/media/video_thumbnail_cache.h"
#include "lib/media/views/image_viewers.h"
#include "lib/media/voice_playback_controller.h"
#include "lib/media/voice_played_marks.h"
#include "lib/messages/bubble_footer_rules.h"
#include "lib/messages/load_video_thumbnail.h"
#include "lib/messages/message_links.h"
#include "lib/messages/message_text_spans.h"
#include "lib/messages/views/bubble_footer.h"
#include "lib/messages/views/bubble_part_registry.h"
#include "lib/messages/views/call_record_bubble.h"
#include "lib/messages/views/failed_send_actions.h"
#include "lib/messages/views/image_album_bubble.h"
#include "lib/messages/views/media_painting.h"
#include "lib/messages/views/message_attachment_view.h"
#include "lib/messages/views/message_painting.h"
#include "lib/messages/views/message_text_view.h"
#include "lib/messages/views/painted_avatar.h"
#include "lib/messages/views/reply_quote_preview.h"
#include "lib/messages/views/sender_name_color.h"
#include "lib/messages/views/system_message_row.h"
#include "lib/messages/views/video_message_bubble.h"
#include "lib/messages/views/voice_message_bubble.h"
#include "lib/messages/views/wallet_bubbles.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>

namespace quillo {

namespace {

// Asks isRegistered first and answers null for an absent service. The callers take null as the
// feature being off, for instance no upload state or no unread dot.
template <typename T> std::shared_ptr<T> registered()
{
    ServiceLocator& locator = ServiceLocator::instance();
    if (!locator.isRegistered<T>())
        return nullptr;
    return locator.get<T>();
}

QColor surfaceColor(const PartContext& context)
{
    return context.isDark() ? QColor(0x2A, 0x2F, 0x37) : QColor(Qt::white);
}

QColor textColor(const PartContext& context)
{
    return context.isDark() ? QColor(0xF1, 0xF5, 0xF9) : QColor(0x11, 0x18, 0x27);
}

using Draw = std::function<void(QPainter&)>;

// The reply target's busy flag, shared with a running tap so that it can
// clear it after the bubble went.
struct ReplyTapState {
    bool busy = false;
    PaintedPart* owner = nullptr;  // null once the bubble is gone
};

// The parameters are taken by value because they must live in the coroutine frame: the bubble, and
// with it the tap closure that started this, may be gone before the action ends. With missing
// false, busy stays false, so no veil is shown and further taps are not held back.
QCoro::Task<void> runReplyTap(std::shared_ptr<ReplyTapState> state, std::function<QCoro::Task<void>()> action,
                              bool missing)
{
    if (missing) {
        state->busy = true;
        if (state->owner)
            state->owner->invalidate();
    }
    // The exception is kept until busy is cleared and the bubble invalidated, so a failed load
    // does not leave the quote veiled and untappable. It is rethrown afterwards for whoever runs
    // the task.
    std::exception_ptr failure;
    try {
        auto running = action();
        co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    state->busy = false;
    // The owner is tested again since the bubble may have been destroyed during the await; ~Impl
    // sets it to null.
    if (state->owner)
        state->owner->invalidate();
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace

struct MessageBubble::Impl {
    MessageBubble& bubble;
    PartContext context;
    // The key under which the upload service, and as a fallback the thumbnail cache, is asked
    // about this message.
    QString uploadKey;
    // This service and the three below may be null when they are not registered; the playback,
    // marks and thumbnail ones are looked up for media views alone.
    std::shared_ptr<AttachmentUpload> uploads;
    std::shared_ptr<VideoThumbnailCache> thumbnails;
    std::shared_ptr<VoicePlaybackController> playback;
    std::shared_ptr<VoicePlayedMarks> marks;
    // Owns the service connections and is the context of the voice toggle.
    std::unique_ptr<QObject> guard = std::make_unique<QObject>();
    // Held by shared pointer since the reply tap's closure, its task and the veil's draw closure
    // keep it too.
    std::shared_ptr<ReplyTapState> replyState = std::make_shared<ReplyTapState>();

    // The parts, each made once per bubble so that their state (pictures,
    // animations, folding) lives as long as the bubble.
    std::unique_ptr<PaintedPart> main;  // the kind's view
    // Made for the standard view of a message that is not deleted, as are the text and the quote;
    // null in the other views.
    std::unique_ptr<MessageAttachmentView> attachment;
    std::unique_ptr<MessageTextView> text;
    std::unique_ptr<ReplyQuotePreview> quote;
    std::unique_ptr<BubbleReactionChips> chips;
    std::unique_ptr<BubbleFooter> footer;
    // The standard view decides on this part once, in the constructor. The media view makes and
    // drops it in layoutMedia as the upload's state changes.
    std::unique_ptr<FailedSendActions> failed;
    std::unique_ptr<PaintedAvatar> avatar;
    // The video and voice cards stay null until the first layoutMedia, which makes one of them and
    // later gives it new inputs.
    std::unique_ptr<VideoMessageBubble> video;
    std::unique_ptr<VoiceMessageBubble> voice;

    // The closures hold raw pointers to parts, so the list has to be emptied before a part is
    // freed. layout does this first of all.
    std::vector<Draw> draws;
    PaintedPart* content = nullptr;

    explicit Impl(MessageBubble& owner, PartContext ctx) : bubble(owner), context(std::move(ctx)) {}
    // Tells a reply task that is still running to leave the bubble alone.
    ~Impl() { replyState->owner = nullptr; }

    // Puts a measured part at the rectangle of its answered size. It is
    // painted at the width it was measured for: a text laid out again at its
    // own narrower width may break its lines anew and grow past the box.
    void place(PaintedPart& part, QRect rect)
    {
        // The part's tap areas are registered along with its painting, shifted by the same top
        // left corner, so both stay in step.
        bubble.addChildHitAreas(part, rect.topLeft());
        PaintedPart* p = &part;
        // A text measured at 300 that answers a width of 180 is still painted at 300. A negative
        // laidOutWidth falls back to the rectangle's width.
        const int width = part.laidOutWidth() >= 0 ? part.laidOutWidth() : rect.width();
        draws.push_back([p, rect, width](QPainter& painter) { p->paint(painter, rect.topLeft(), width); });
    }
    void adopt(PaintedPart& part) { bubble.adoptChild(part); }
};

// The context is copied into the base and not moved, because shownName_ and Impl still read it
// afterwards. The initialisers of view_, own_ and shownName_ read inputs_, which therefore has to
// be declared ahead of them.
MessageBubble::MessageBubble(MessageBubbleInputs inputs, PartContext context)
    : PaintedPart(context), inputs_(std::move(inputs)),
      view_(chooseBubbleView(inputs_.message, inputs_.album.has_value() && !inputs_.album->isEmpty())),
      own_(isOwnMessage(inputs_.message, inputs_.currentUserId)),
      shownName_(shownSenderName(inputs_.message, inputs_.senderName, context.texts)),
      impl_(std::make_unique<Impl>(*this, context))
{
    Impl& d = *impl_;
    d.replyState->owner = this;
    const ChatMessage& m = inputs_.message;
    d.uploadKey = uploadKeyOf(m);
    d.uploads = registered<AttachmentUpload>();
    const PartContext& ctx = d.context;
    const bool deleted = m->isDeleted;

    // Avatars beside others' messages.
    const auto makeAvatar = [&](const QString& name) {
        // The avatar is not adopted like the other parts, so it asks for a new painting through
        // this callback. A repaint is enough, as layout gives it a fixed square.
        d.avatar = std::make_unique<PaintedAvatar>(name, inputs_.senderAvatarUrl, m->senderDeleted,
                                                   [this] { requestRepaint(); });
    };

    switch (view_) {
    case BubbleView::PointsTransfer: d.main = std::make_unique<PointsTransferBubble>(m, own_, ctx); break;
    case BubbleView::CallRecord:
    case BubbleView::RedPacket:
        if (view_ == BubbleView::CallRecord)
            d.main = std::make_unique<CallRecordBubble>(m, own_, ctx);
        else
            d.main = std::make_unique<RedPacketBubble>(m, own_, ctx);
        // A picture without a name still gets an avatar, with "?" as the name. With neither of
        // them the avatar stays null, and layout reserves no space beside the card.
        if (!own_ && (shownName_ || inputs_.senderAvatarUrl))
            makeAvatar(shownName_.value_or(QStringLiteral("?")));
        break;
    case BubbleView::SystemRow: d.main = std::make_unique<SystemMessageRow>(m, inputs_.onSystemTap, ctx); break;
    case BubbleView::InviteCard: {
        BubblePartRequest request{m, own_, shownName_, singleLinkOfText(m).value_or(QString()), m->content.trimmed()};
        d.main = bubble_parts::create(QString::fromLatin1(bubble_parts::kGroupInviteCard), request, ctx);
        if (!d.main) {
            // No groups subsystem to draw the card: the link reads as text.
            view_ = BubbleView::Standard;
            break;
        }
        if (showsReactionChips(m))
            d.chips = std::make_unique<BubbleReactionChips>(ctx, visibleReactions(m), inputs_.onReactionsTap);
        d.footer = std::make_unique<BubbleFooter>(ctx, m, FooterVariant::InviteCard);
        // The own invite card has an avatar too, at the right edge. It takes the label "You"
        // instead of the sender's name, so it does not depend on shownName_.
        if (own_)
            d.avatar = std::make_unique<PaintedAvatar>(ctx.pick("你", "You"), inputs_.senderAvatarUrl, false,
                                                       [this] { requestRepaint(); });
        else if (shownName_)
            makeAvatar(*shownName_);
        break;
    }
    case BubbleView::Media:
        // The card itself is left to layoutMedia, because its inputs depend on upload and playback
        // state that changes while the bubble lives.
        d.footer = std::make_unique<BubbleFooter>(ctx, m, FooterVariant::Media);
        if (!own_ && shownName_)
            makeAvatar(*shownName_);
        break;
    case BubbleView::Album: {
        ImageAlbumInputs album;
        // Relies on chooseBubbleView answering Album just for a message with a filled album, which
        // the flag passed in the initialiser list tells it.
        album.album = *inputs_.album;
        album.uploads = d.uploads;
        album.shownName = shownName_;
        album.senderDeleted = m->senderDeleted;
        album.showAvatar = inputs_.showAvatar;
        album.showSenderName = inputs_.showSenderName;
        album.actions = inputs_.albumActions;
        // Wrapped only when set: a lambda around an empty std::function would itself count as set
        // and throw when called. The same holds for the other delete and cancel callbacks below.
        if (inputs_.onDeleteFailed) {
            const auto onDelete = inputs_.onDeleteFailed;
            album.onDeleteFailed = [onDelete, m] { onDelete(m); };
        }
        d.main = std::make_unique<ImageAlbumBubble>(ctx, album);
        break;
    }
    case BubbleView::Standard: break;
    }

    // Tested apart from the switch because an invite card without a registered part has just
    // changed view_ to Standard and needs these parts as well.
    if (view_ == BubbleView::Standard) {
        d.footer = std::make_unique<BubbleFooter>(ctx, m, FooterVariant::Standard);
        // A deleted message keeps just the footer and perhaps an avatar. Its other parts stay
        // null, and layoutStandard paints a label in their place.
        if (!deleted) {
            // An own sticker is drawn without a filled bubble, so its inks are those of the plain
            // surface, not white on accent. layoutStandard works out the same condition for the
            // fill, and the two must agree.
            const bool ownColoured = own_ && !isStickerLike(m);
            const QColor fill = ownColoured ? kMessageAccent : surfaceColor(ctx);
            if (hasReplyPreview(m))
                d.quote = std::make_unique<ReplyQuotePreview>(ctx, m, ownColoured ? QColor(Qt::white) : textColor(ctx));
            // Made even for a message without an attachment; the view then measures 0 by 0 and
            // layoutStandard gives it no row.
            d.attachment = std::make_unique<MessageAttachmentView>(ctx, m, own_, d.uploads);
            if (showsBubbleText(m, own_)) {
                MessageTextInputs text =
                    defaultMessageTextInputs(ctx, m->content, ownColoured ? QColor(Qt::white) : textColor(ctx), fill,
                                             ownColoured ? QColor(Qt::white) : kMessageAccent);
                text.highlightQuery = inputs_.highlightQuery;
                // The spans are built from the same content string that the text view gets above,
                // so a change to one of them has to be made to both.
                text.mentionSpans =
                    buildMessageTextSpans(inputs_.memberNames, {}, m->mentionedUserIds(), m->mentionsAll, m->content);
                text.mentionColor =
                    ownColoured ? QColor(Qt::white) : (ctx.isDark() ? QColor(0x6C, 0xB0, 0xFF) : kMessageAccent);
                d.text = std::make_unique<MessageTextView>(ctx, text);
            }
            if (showsReactionChips(m))
                d.chips = std::make_unique<BubbleReactionChips>(ctx, visibleReactions(m), inputs_.onReactionsTap);
            const bool inFlight = m->sendState == MessageSendState::Sending || m->sendState == MessageSendState::Failed;
            // Own files get these actions while sending as well as after a failure, as this is
            // decided once here and not again in layout. The part gets the upload key and the
            // service along with the delete callback.
            if (own_ && m->type == QLatin1String("FILE") && m->fileName() && inFlight && d.uploads) {
                std::function<void()> onDelete;
                if (inputs_.onDeleteFailed) {
                    const auto del = inputs_.onDeleteFailed;
                    onDelete = [del, m] { del(m); };
                }
                d.failed = std::make_unique<FailedSendActions>(ctx, d.uploadKey, d.uploads, onDelete);
            }
        }
        if (!own_ && shownName_)
            makeAvatar(*shownName_);
    }

    if (view_ == BubbleView::Media) {
        const bool isVideo = m->type == QLatin1String("VIDEO");
        if (isVideo) {
            d.thumbnails = registered<VideoThumbnailCache>();
        } else {
            d.playback = registered<VoicePlaybackController>();
            d.marks = registered<VoicePlayedMarks>();
            if (d.marks) {
                // Loading runs detached, so a first layout may ask isPlayed before the marks have
                // arrived.
                auto loading = d.marks->load();
                startDetached(std::move(loading), QStringLiteral("MessageBubble"), QStringLiteral("played marks"));
            }
        }
        // Using the guard as the connection's context breaks the connection when Impl goes, so the
        // captured this is not used after the bubble. A service that is not registered is skipped.
        const auto follow = [this](auto* source, auto signal) {
            if (source)
                QObject::connect(source, signal, impl_->guard.get(), [this] { invalidate(); });
        };
        follow(d.uploads.get(), &AttachmentUploadJobs::jobsChanged);
        follow(d.thumbnails.get(), &VideoThumbnailCache::changed);
        follow(d.playback.get(), &VoicePlaybackController::changed);
        follow(d.marks.get(), &VoicePlayedMarks::changed);
    }

    // Adopts what the constructor made and skips the null parts. The video and voice cards, and a
    // badge made later for a failed upload, are adopted by layoutMedia at the moment they are
    // created.
    for (PaintedPart* part :
         std::initializer_list<PaintedPart*>{d.main.get(), d.attachment.get(), d.text.get(), d.quote.get(),
                                             d.chips.get(), d.footer.get(), d.failed.get()}) {
        if (part)
            d.adopt(*part);
    }
    d.content = d.main ? d.main.get() : nullptr;
}

MessageBubble::~MessageBubble() = default;

// Goes from the view's own part to the media card and last to the attachment. The answer is null
// for a media message before its first layout and for a deleted standard message.
PaintedPart* MessageBubble::content() const
{
    if (impl_->main)
        return impl_->main.get();
    if (impl_->video)
        return impl_->video.get();
    if (impl_->voice)
        return impl_->voice.get();
    return impl_->attachment.get();
}

// Deletion is tested first so that a removed message's text is not read out. Otherwise the part's
// own name wins, and the message content steps in when there is no part or its name is empty.
QString MessageBubble::accessibleName() const
{
    const ChatMessage& m = inputs_.message;
    if (m->isDeleted)
        return impl_->context.pick("消息已删除", "Message deleted");
    if (PaintedPart* part = content()) {
        const QString name = part->accessibleName();
        if (!name.isEmpty())
            return name;
    }
    return m->content;
}

namespace {

// The forwarded mark: an arrow and "Forwarded" in small italics.
QSize forwardedSize(const PartContext& context)
{
    QFont font = messageFont(11.5);
    font.setItalic(true);
    const QString text = context.pick("已转发", "Forwarded");
    // 14 for the arrow and 4 for the gap make the 18 at which drawForwarded starts its text; the
    // last 1 is a spare pixel. Font, text and the height of 16 have to match there too.
    return QSize(14 + 4 + QFontMetrics(font).horizontalAdvance(text) + 1, 16);
}

void drawForwarded(QPainter& painter, QPoint at, const PartContext& context, const QColor& color)
{
    QFont font = messageFont(11.5);
    font.setItalic(true);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 1.4);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // The arrow fits in a box 10 wide and 10 high from here: a curve from the bottom left to the
    // tip at (10, 3), then the two strokes of the head from (7, 0) and (7, 6).
    const QPointF o(at.x() + 1, at.y() + 3);
    QPainterPath arrow;
    arrow.moveTo(o + QPointF(0, 10));
    arrow.quadTo(o + QPointF(1, 3), o + QPointF(10, 3));
    arrow.moveTo(o + QPointF(7, 0));
    arrow.lineTo(o + QPointF(10, 3));
    arrow.lineTo(o + QPointF(7, 6));
    painter.drawPath(arrow);
    painter.setFont(font);
    // The 400 is just ample room so that the words are not cut; the width that the layout reserves
    // comes from forwardedSize.
    painter.drawText(QRect(at.x() + 18, at.y(), 400, 16), Qt::AlignVCenter | Qt::AlignLeft,
                     context.pick("已转发", "Forwarded"));
    painter.restore();
}

}  // namespace

QSize MessageBubble::layout(int width)
{
    Impl& d = *impl_;
    // The old closures hold rectangles of the last width and pointers to parts, one of which
    // layoutMedia may free below.
    d.draws.clear();
    const PartContext& ctx = d.context;
    const int W = maxBubbleWidth(width);
    const QColor nameColor = footerColor(ctx);
    const QFont nameFont = messageFont(12);
    const int nameHeight = QFontMetrics(nameFont).height();

    // Lays a column's rows one under the other on the own side of `columnWidth`.
    const auto alignX = [&](int left, int columnWidth, int itemWidth) {
        // For an own message with left 0, a column of 400 and an item of 250, x is 150 and the
        // item ends at 400. Others' items start at left.
        return own_ ? left + columnWidth - itemWidth : left;
    };
    const auto nameLabel = [&](int x, int y, int maxWidth) {
        // The callers must have tested shownName_ beforehand, as it is read here without a check.
        const QString name = *shownName_;
        const Qt::Alignment side = own_ ? Qt::AlignRight : Qt::AlignLeft;
        // Captures by value, since the closure runs at paint time, long after layout's locals are
        // gone.
        d.draws.push_back([=](QPainter& painter) {
            painter.setPen(nameColor);
            painter.setFont(nameFont);
            painter.drawText(QRect(x, y, maxWidth, nameHeight), Qt::AlignVCenter | side,
                             QFontMetrics(nameFont).elidedText(name, Qt::ElideRight, maxWidth));
        });
    };
    const auto avatarAt = [&](QRect rect) {
        if (!d.avatar)
            return;
        PaintedAvatar* avatar = d.avatar.get();
        d.draws.push_back([avatar, rect](QPainter& painter) { avatar->paint(painter, QRectF(rect)); });
    };

    switch (view_) {
    case BubbleView::PointsTransfer:
    case BubbleView::SystemRow:
    case BubbleView::Album: {
        // The points card is held to the bubble's maximum and moved to its sender's side. System
        // rows and albums get the full width at x 0 and arrange themselves inside it.
        const QSize size = d.main->measure(view_ == BubbleView::PointsTransfer ? std::min(width, W) : width);
        const int x = view_ == BubbleView::PointsTransfer ? alignX(0, width, size.width()) : 0;
        d.place(*d.main, QRect(QPoint(x, 0), size));
        return QSize(width, size.height());
    }
    case BubbleView::CallRecord:
    case BubbleView::RedPacket: {
        // The space is kept whenever there is an avatar, even if showAvatar hides it, so that
        // cards under each other share a left edge.
        const int side = d.avatar ? 32 + 8 : 0;
        const QSize size = d.main->measure(std::min(width - side, W));
        const int x = d.avatar ? side : alignX(0, width, size.width());
        // Card and avatar end on the same bottom line: a card 24 high gives a height of 32 and is
        // moved down by 8, while one of 100 puts the avatar at y 68.
        const int height = std::max(size.height(), d.avatar ? 32 : 0);
        if (d.avatar && inputs_.showAvatar)
            avatarAt(QRect(0, height - 32, 32, 32));
        d.place(*d.main, QRect(QPoint(x, height - size.height()), size));
        return QSize(width, height);
    }
    case BubbleView::InviteCard: {
        const int avatarSize = 40;
        const int side = avatarSize + 8;
        // 48 is taken off on the avatar's side, for own and others' cards alike. A width of 90
        // would leave 42, so the floor of 60 applies and the column may then be wider than the
        // space left.
        const int columnMax = std::max(60, std::min(W, width - side));
        const QSize card = d.main->measure(columnMax);
        // A default QSize has a width of -1, so missing chips do not count in the maximum below.
        const QSize chips = d.chips ? d.chips->measure(columnMax) : QSize();
        const QSize footer = d.footer->measure(columnMax);
        const int columnWidth = std::max({card.width(), chips.width(), footer.width()});
        // An own column ends 48 before the right edge: with a width of 400 and a column of 250 it
        // starts at 102 and ends at 352.
        const int columnLeft = own_ ? width - side - columnWidth : side;
        int y = 0;
        if (!own_ && shownName_ && inputs_.showSenderName) {
            nameLabel(columnLeft, 0, columnWidth);
            y += nameHeight + 2;
        }
        // Remembered after the name so that the avatar lines up with the card and not with the
        // name above it.
        const int cardTop = y;
        d.place(*d.main, QRect(QPoint(alignX(columnLeft, columnWidth, card.width()), y), card));
        y += card.height();
        if (d.chips) {
            y += 4;
            d.place(*d.chips, QRect(QPoint(alignX(columnLeft, columnWidth, chips.width()), y), chips));
            y += chips.height();
        }
        y += 2;
        d.place(*d.footer, QRect(QPoint(alignX(columnLeft, columnWidth, footer.width()), y), footer));
        y += footer.height();
        if (own_)
            avatarAt(QRect(width - avatarSize, cardTop, avatarSize, avatarSize));
        else if (inputs_.showAvatar && shownName_)
            avatarAt(QRect(0, cardTop, avatarSize, avatarSize));
        // A low card must not cut the avatar off, so the height reaches at least to the avatar's
        // bottom.
        return QSize(width, std::max(y, cardTop + avatarSize));
    }
    case BubbleView::Media: return layoutMedia(width);
    case BubbleView::Standard: break;
    }
    return layoutStandard(width);
}

// Reads the services anew on each layout and hands the result to the card. The card object is kept
// between layouts, so its own state survives an upload's progress or a change of playback.
QSize MessageBubble::layoutMedia(int width)
{
    Impl& d = *impl_;
    const ChatMessage& m = inputs_.message;
    const PartContext& ctx = d.context;
    const bool isVideo = m->type == QLatin1String("VIDEO");
    const QColor muted = footerColor(ctx);
    std::optional<AttachmentUploadSnapshot> job;
    // Just own messages are looked up; for others the job stays empty.
    if (own_ && d.uploads)
        job = d.uploads->uploadStateOf(d.uploadKey);

    PaintedPart* card = nullptr;
    if (isVideo) {
        const VideoBubbleState state = videoBubbleState(m, job, static_cast<bool>(inputs_.onCancelUpload));
        const QString idKey = m->attachmentId() && !m->attachmentId()->isEmpty() ? *m->attachmentId() : d.uploadKey;
        std::optional<QByteArray> thumbnail;
        if (d.thumbnails) {
            thumbnail = d.thumbnails->cachedThumbnail(idKey);
            // An own video is looked up under its upload key as well, so a picture stored there
            // before the message had an attachment id is still found.
            if (!thumbnail && own_)
                thumbnail = d.thumbnails->cachedThumbnail(d.uploadKey);
            // The load is not awaited, so this layout goes on without a picture. The cache's
            // changed signal, followed in the constructor, invalidates the bubble for a later
            // layout to look again.
            if (!thumbnail && state.state != ChatVideoMessageState::Failed)
                startDetached(loadVideoThumbnail(d.thumbnails, idKey, m), QStringLiteral("MessageBubble"),
                              QStringLiteral("video thumbnail"));
        }
        VideoBubbleInputs video;
        video.own = own_;
        video.state = state.state;
        video.progress = state.progress;
        video.durationLabel = formatVoiceDuration(m->durationMs());
        video.thumbnail = thumbnail;
        video.canCancel = state.canCancel;
        if (state.state == ChatVideoMessageState::Ready) {
            video.onTap = [m] { openChatVideoPlayer(nullptr, m); };
        }
        // videoBubbleState is told whether a cancel callback exists, and the callback is tested
        // here once more before it is wrapped.
        if (state.canCancel && inputs_.onCancelUpload) {
            const auto cancel = inputs_.onCancelUpload;
            video.onCancel = [cancel, m] { cancel(m); };
        }
        // Adopted once, on creation; later layouts just replace the inputs.
        if (!d.video) {
            d.video = std::make_unique<VideoMessageBubble>(ctx, video);
            d.adopt(*d.video);
        } else {
            d.video->setInputs(video);
        }
        card = d.video.get();
    } else {
        VoiceBubbleInputs voice;
        voice.isMine = own_;
        voice.seconds = voiceBubbleSeconds(m);
        voice.barHeights = voiceWaveformBars(m);
        // The dot needs the marks service: without it nothing is known about playing, and no dot
        // is shown.
        voice.showUnreadDot = !own_ && d.marks && !d.marks->isPlayed(m);
        voice.isPlaying = d.playback && d.playback->isPlaying(m);
        voice.isLoading = d.playback && d.playback->isLoading(m);
        if (d.playback) {
            // Weak pointers keep the tap closure from holding the services alive. Once the
            // controller is gone, a tap does nothing; without the marks, playback still starts and
            // gets a null pointer for them.
            const std::weak_ptr<VoicePlaybackController> playback = d.playback;
            const std::weak_ptr<VoicePlayedMarks> marks = d.marks;
            // The closure belongs to the voice card, which is destroyed before the guard. The
            // playback task may outlast both, so it gets a QPointer made from this at the tap.
            QObject* guard = d.guard.get();
            const bool own = own_;
            voice.onTap = [playback, marks, guard, m, own] {
                if (auto controller = playback.lock())
                    startDetached(
                        playVoiceMessageFromBubble(QPointer<QObject>(guard), m, controller, marks.lock(), own),
                        QStringLiteral("MessageBubble"), QStringLiteral("voice"));
            };
        }
        if (!d.voice) {
            d.voice = std::make_unique<VoiceMessageBubble>(ctx, voice);
            d.adopt(*d.voice);
        } else {
            d.voice->setInputs(voice);
        }
        card = d.voice.get();
    }

    // The failed-send badge follows the job: it comes and goes with the
    // upload service's changes.
    const bool mediaFailed =
        own_ && d.uploads && inputs_.onDeleteFailed &&
        ((job && job->state.status == AttachmentUploadStatus::Failed) || m->sendState == MessageSendState::Failed);
    // Made when the failure first shows and kept while it lasts, so the part is not rebuilt on
    // each layout.
    if (mediaFailed && !d.failed) {
        const auto del = inputs_.onDeleteFailed;
        d.failed = std::make_unique<FailedSendActions>(ctx, d.uploadKey, d.uploads, [del, m] { del(m); });
        d.adopt(*d.failed);
    } else if (!mediaFailed) {
        // Can be freed here because layout has already cleared the closures that pointed to it. A
        // retry that leaves the failed state ends up here.
        d.failed.reset();
    }
    const int side = d.failed ? 0 : (d.avatar ? 34 + 8 : 0);
    QSize failedSize;
    int failedSpace = 0;
    if (d.failed) {
        failedSize = d.failed->measure(width);
        failedSpace = failedSize.width() + 8;
    }
    // The column gets what avatar and badge leave: at 400 with an avatar that is 400 - 42 = 358.
    // Below 60 it does not shrink any further.
    const int columnMax = std::max(60, width - side - failedSpace);
    const QSize cardSize = card->measure(columnMax);
    const QSize footer = d.footer->measure(columnMax);
    QSize forwarded;
    if (m.isForwarded())
        forwarded = forwardedSize(ctx);
    // The plain quote: the reply's text, 12 px, at most four lines.
    QString quoteText;
    const QFont quoteFont = messageFont(12);
    int quoteWidth = 0;
    int quoteHeight = 0;
    if (hasReplyPreview(m)) {
        quoteText = m->replyContent() && !m->replyContent()->isEmpty() ? *m->replyContent()
                                                                       : ctx.pick("消息已删除", "Message deleted");
        quoteWidth = std::min({210, columnMax});
        const QFontMetrics metrics(quoteFont);
        const int lineHeight = metrics.lineSpacing();
        // The 14 is the 10 left and 4 right of the text that the painting takes off the box. Both
        // must match, or the lines break differently from how they were measured.
        const QRect bounds = metrics.boundingRect(QRect(0, 0, quoteWidth - 14, 100000), Qt::TextWordWrap, quoteText);
        // With a line spacing of 15, six lines of 90 are cut to 60, and 6 above and 6 below make
        // 72.
        quoteHeight = std::min(bounds.height(), 4 * lineHeight) + 12;
    }
    const int columnWidth = std::max({cardSize.width(), footer.width(), forwarded.width(), quoteWidth});
    // An own column ends at the right edge with the badge to its left: at 400, with a badge 30
    // wide and a column of 200, the column starts at 200 and the badge at 200 - 38 = 162.
    const int columnLeft = own_ ? width - columnWidth : side + failedSpace;
    const auto alignX = [&](int itemWidth) { return own_ ? columnLeft + columnWidth - itemWidth : columnLeft; };
    int y = 0;
    if (m.isForwarded()) {
        const QPoint at(alignX(forwarded.width()), y);
        const PartContext c = ctx;
        d.draws.push_back([at, c, muted](QPainter& painter) { drawForwarded(painter, at, c, muted); });
        y += forwarded.height() + 4;
    }
    if (quoteHeight > 0) {
        const QRect box(alignX(quoteWidth), y, quoteWidth, quoteHeight);
        d.draws.push_back([box, quoteText, quoteFont, muted](QPainter& painter) {
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            QColor tint = muted;
            tint.setAlphaF(0.12f);
            painter.setPen(Qt::NoPen);
            painter.setBrush(tint);
            painter.drawRoundedRect(QRectF(box), 6, 6);
            painter.fillRect(QRect(box.left(), box.top(), 3, box.height()), kMessageAccent);
            painter.setPen(muted);
            painter.setFont(quoteFont);
            const QFontMetrics metrics(quoteFont);
            // Four lines at most, the last one ended with an ellipsis.
            QString shown = quoteText;
            const QRect inner = box.adjusted(10, 6, -4, -6);
            const QRect full = metrics.boundingRect(QRect(0, 0, inner.width(), 100000), Qt::TextWordWrap, shown);
            if (full.height() > inner.height()) {
                // Cuts about a twentieth at a time, at least one character, and measures again
                // with the ellipsis added. 400 characters lose 20 in the first step, so long
                // replies need few rounds at the price of ending slightly early. The size test
                // ends the loop even if a single character does not fit.
                while (
                    shown.size() > 1 &&
                    metrics.boundingRect(QRect(0, 0, inner.width(), 100000), Qt::TextWordWrap, shown + u'…').height() >
                        inner.height())
                    shown.chop(std::max<qsizetype>(1, shown.size() / 20));
                shown += u'…';
            }
            painter.drawText(inner, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, shown);
            painter.restore();
        });
        y += quoteHeight + 4;
    }
    const int cardTop = y;
    d.place(*card, QRect(QPoint(alignX(cardSize.width()), y), cardSize));
    y += cardSize.height() + 2;
    d.place(*d.footer, QRect(QPoint(alignX(footer.width()), y), footer));
    y += footer.height();
    if (d.failed) {
        // Centred on the card alone, without the quote above or the footer below: a card of 100
        // and a badge of 24 put it 38 below the card's top.
        const QRect rect(QPoint(columnLeft - failedSpace, cardTop + (cardSize.height() - failedSize.height()) / 2),
                         failedSize);
        d.place(*d.failed, rect);
    }
    if (d.avatar && !own_ && inputs_.showAvatar) {
        PaintedAvatar* avatar = d.avatar.get();
        const QRect rect(0, cardTop, 34, 34);
        d.draws.push_back([avatar, rect](QPainter& painter) { avatar->paint(painter, QRectF(rect)); });
    }
    return QSize(width, y);
}

// Works in two passes: first the inner rows are measured in the bubble's own coordinates, which
// gives the bubble its size, then the bubble is put into the column and the rows are moved to
// their final places.
QSize MessageBubble::layoutStandard(int width)
{
    Impl& d = *impl_;
    const ChatMessage& m = inputs_.message;
    const PartContext& ctx = d.context;
    const int W = maxBubbleWidth(width);
    const bool deleted = m->isDeleted;
    const bool stickerLike = isStickerLike(m);
    const bool ownColoured = own_ && !stickerLike;
    const bool image = m->type == QLatin1String("IMAGE");
    // Images and stickers reach the bubble's edges, so they get no padding. Texts and marks beside
    // them bring their own inset below.
    const bool bare = image || stickerLike;
    const int padX = bare ? 0 : 12;
    const int padY = bare ? 0 : 9;
    const QColor fill = ownColoured ? kMessageAccent : surfaceColor(ctx);
    const QColor muted = ownColoured ? QColor(255, 255, 255, 200) : footerColor(ctx);

    QSize failedSize;
    int side = 0;
    // The actions take the side space in place of an avatar, which own standard messages do not
    // have.
    if (d.failed) {
        failedSize = d.failed->measure(width);
        side = failedSize.width() + 8;
    } else if (d.avatar) {
        side = 34 + 8;
    }
    const int bubbleMax = std::max(60, std::min(W, width - side));
    const int innerMax = bubbleMax - 2 * padX;

    // The column inside the bubble, in bubble coordinates.
    struct Row {
        PaintedPart* part;
        QRect rect;
    };
    // Rows are parts that are placed once the bubble's width is known; innerDraws are plain
    // drawings that run with the painter moved to the bubble's corner.
    std::vector<Row> rows;
    std::vector<Draw> innerDraws;
    int y = padY;
    int contentWidth = 0;
    QRect quoteRect;
    if (deleted) {
        QFont font = messageFont(14);
        font.setItalic(true);
        const QString label = ctx.pick("消息已删除", "Message deleted");
        const QSize size(QFontMetrics(font).horizontalAdvance(label) + 1, QFontMetrics(font).height());
        const int rowTop = y;
        const QColor mutedInk = footerColor(ctx);
        innerDraws.push_back([=](QPainter& painter) {
            painter.setPen(mutedInk);
            painter.setFont(font);
            painter.drawText(QRect(QPoint(padX, rowTop), size), Qt::AlignLeft | Qt::AlignVCenter, label);
        });
        contentWidth = size.width();
        y += size.height();
    } else {
        if (m.isForwarded()) {
            const QSize size = forwardedSize(ctx);
            // A bare bubble has no padding, so the mark gets 6 above and 8 on the left, and 16
            // more in width for both sides.
            const int rowTop = y + (bare ? 6 : 0);
            const PartContext c = ctx;
            const int x = bare ? 8 : padX;
            innerDraws.push_back([=](QPainter& painter) { drawForwarded(painter, QPoint(x, rowTop), c, muted); });
            contentWidth = std::max(contentWidth, size.width() + (bare ? 16 : 0));
            y = rowTop + size.height() + 4;
        }
        if (d.quote) {
            const int quoteWidth = std::min(W - 28, innerMax);
            // The text starts 18 in, behind the bar, and keeps 10 free on the right, which makes
            // the 28 taken off here.
            const QSize preview = d.quote->measure(quoteWidth - 10 - 10 - 8);
            const QFont labelFont = messageFont(12.5, QFont::Bold);
            const int labelHeight = QFontMetrics(labelFont).height();
            // A label of 16 and a preview of 16 give 8 + 16 + 2 + 16 + 8 = 50; shorter ones are
            // raised to 44, which leaves room for the bar of 30.
            const int h = std::max(44, 8 + labelHeight + 2 + preview.height() + 8);
            quoteRect = QRect(padX, y, quoteWidth, h);
            const QString label = replySenderLabel(m, ctx.texts).value_or(QString());
            const QColor labelColor = ownColoured ? QColor(Qt::white) : senderNameColor(label, ctx.isDark());
            const QColor bar = ownColoured ? QColor(Qt::white) : appThemeColors(ctx.brightness).primary;
            const QRect box = quoteRect;
            innerDraws.push_back([=](QPainter& painter) {
                painter.save();
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(Qt::NoPen);
                painter.setBrush(ownColoured ? QColor(255, 255, 255, 46) : QColor(0, 0, 0, 13));
                painter.drawRoundedRect(QRectF(box), 10, 10);
                painter.setBrush(bar);
                painter.drawRoundedRect(QRectF(box.left() + 8, box.center().y() - 15, 3, 30), 1.5, 1.5);
                painter.setPen(labelColor);
                painter.setFont(labelFont);
                painter.drawText(QRect(box.left() + 18, box.top() + 8, box.width() - 26, labelHeight),
                                 Qt::AlignLeft | Qt::AlignVCenter,
                                 QFontMetrics(labelFont).elidedText(label, Qt::ElideRight, box.width() - 26));
                painter.restore();
            });
            rows.push_back({d.quote.get(), QRect(QPoint(box.left() + 18, box.top() + 8 + labelHeight + 2), preview)});
            contentWidth = std::max(contentWidth, quoteWidth);
            y += h + 6;
        }
        if (d.attachment) {
            const QSize size = d.attachment->measure(innerMax);
            // An attachment of kind Nothing measures 0 by 0 and would otherwise leave an empty row
            // to be placed.
            if (!size.isEmpty()) {
                rows.push_back({d.attachment.get(), QRect(QPoint(padX, y), size)});
                contentWidth = std::max(contentWidth, size.width());
                y += size.height();
            }
        }
        if (d.text) {
            // A caption under an image needs its own inset, since the bubble has none: at an inner
            // width of 300 it gets 300 - 32 = 268, unless the text view's maximum is smaller.
            const int textPadX = image ? 16 : 0;
            const int textPadY = image ? 4 : 0;
            const int textMax = std::min(MessageTextView::kMaxWidth, innerMax - 2 * textPadX);
            const QSize size = d.text->measure(std::max(40, textMax));
            rows.push_back({d.text.get(), QRect(QPoint(padX + textPadX, y + textPadY), size)});
            contentWidth = std::max(contentWidth, size.width() + 2 * textPadX);
            y += size.height() + 2 * textPadY;
        }
    }
    y += padY;
    // A text 10 wide gives 10 + 24 = 34 and is raised to 40, and a low bubble to 36 in height.
    // Bare bubbles take the size of their content.
    const int bubbleWidth = std::min(bubbleMax, std::max(contentWidth + 2 * padX, bare ? 0 : 40));
    const int bubbleHeight = std::max(y, bare ? 0 : 36);

    // The assembled column: name, bubble (3 px above and below), chips, footer.
    const QFont nameFont = messageFont(12);
    const int nameHeight = QFontMetrics(nameFont).height();
    const QSize chips = d.chips ? d.chips->measure(bubbleMax) : QSize();
    const QSize footer = d.footer->measure(bubbleMax);
    // The footer or the chips can be wider than a short bubble. The column takes the widest of
    // them, and alignX sets each item to the sender's side within it.
    const int columnWidth = std::max({bubbleWidth, chips.width(), footer.width()});
    const int columnLeft = own_ ? width - columnWidth : side;
    const auto alignX = [&](int itemWidth) { return own_ ? columnLeft + columnWidth - itemWidth : columnLeft; };
    int top = 0;
    if (shownName_ && !own_ && inputs_.showSenderName) {
        const QString name = *shownName_;
        const QColor color = footerColor(ctx);
        const QRect rect(columnLeft + 4, 0, columnWidth, nameHeight);
        d.draws.push_back([=](QPainter& painter) {
            painter.setPen(color);
            painter.setFont(nameFont);
            painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter,
                             QFontMetrics(nameFont).elidedText(name, Qt::ElideRight, rect.width()));
        });
        top = nameHeight + 2;
    }
    const QRect bubbleRect(alignX(bubbleWidth), top + 3, bubbleWidth, bubbleHeight);
    const QPainterPath shape = bubbleShape(QRectF(bubbleRect), 16, 4, own_);

    // The whole bubble: a file's tap opens it.
    HitArea container;
    container.rect = bubbleRect;
    container.key = QStringLiteral("message-bubble-container");
    container.role = QAccessible::Grouping;
    container.accessibleName = accessibleName();
    // A file can be opened once it has an attachment id and is no longer sending; a failed one
    // that has an id still opens.
    const bool opensFile = m->type == QLatin1String("FILE") && !deleted && m->attachmentId() &&
                           !m->attachmentId()->isEmpty() && m->sendState != MessageSendState::Sending;
    if (opensFile) {
        // Message and view are handed over by value, the view as a QPointer, because opening runs
        // detached and may outlast the bubble or the view.
        container.onTap = [m](const TapContext& tap) {
            startDetached(openFileFromBubble(m, QPointer<QObject>(tap.view.data())), QStringLiteral("MessageBubble"),
                          QStringLiteral("open file"));
        };
        container.cursor = Qt::PointingHandCursor;
    }
    addHitArea(container);

    // Must be pushed before the rows are placed: closures run in order, so the fill would
    // otherwise cover the parts.
    d.draws.push_back([=](QPainter& painter) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        if (!stickerLike) {
            if (!ownColoured) {
                // A light shadow under the surface-coloured bubbles.
                painter.setPen(Qt::NoPen);
                painter.setBrush(QColor(0, 0, 0, ctx.isDark() ? 40 : 18));
                painter.drawPath(shape.translated(0, 1));
            }
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            painter.drawPath(shape);
        }
        // The inner drawings were recorded in bubble coordinates, so the painter is moved to the
        // bubble's corner for them.
        painter.translate(bubbleRect.topLeft());
        // This clip holds for the inner drawings alone, as restore ends it before the rows are
        // painted. The attachment view rounds its picture by itself.
        if (bare)
            painter.setClipPath(shape.translated(-bubbleRect.topLeft()));
        for (const Draw& draw : innerDraws)
            draw(painter);
        painter.restore();
    });
    for (const Row& row : rows) {
        QRect rect = row.rect.translated(bubbleRect.topLeft());
        // Moves own rows to the right edge, keeping their extra inset. With the bubble ending at
        // 400, a padding of 12 and a row of 100 give a left of 288; an image caption with no
        // padding but an inset of 16 gets 284. The quote stays where it is, since its box was
        // drawn at a fixed place. The + 1 is there because QRect::right is one less than left plus
        // width.
        if (own_ && row.part != d.quote.get())
            rect.moveLeft(bubbleRect.right() + 1 - padX - (row.rect.width() + (row.rect.left() - padX)));
        d.place(*row.part, rect);
    }
    // Comes after the rows so that the busy veil is painted over the quote's preview. Without a
    // quote the rectangle is still null.
    if (!quoteRect.isNull())
        addReplyTarget(quoteRect.translated(bubbleRect.topLeft()));

    // QRect::bottom lies on the last pixel row, so 1 leads past it, and 3 is the gap that also
    // stands above the bubble.
    int bottom = bubbleRect.bottom() + 1 + 3;
    if (d.chips) {
        d.place(*d.chips, QRect(QPoint(alignX(chips.width()), bottom), chips));
        bottom += chips.height() + 2;
    }
    d.place(*d.footer, QRect(QPoint(alignX(footer.width()), bottom), footer));
    bottom += footer.height();
    if (d.failed) {
        // columnLeft - side leaves exactly the badge's width and the gap of 8 before the column: a
        // badge of 30 and a column starting at 150 put it at 112.
        d.place(*d.failed,
                QRect(QPoint(columnLeft - side, bubbleRect.center().y() - failedSize.height() / 2), failedSize));
    } else if (d.avatar && !own_ && inputs_.showAvatar) {
        PaintedAvatar* avatar = d.avatar.get();
        const QRect rect(0, bubbleRect.top(), 34, 34);
        d.draws.push_back([avatar, rect](QPainter& painter) { avatar->paint(painter, QRectF(rect)); });
    }
    return QSize(width, bottom);
}

// Adds the quote's tap area and a busy veil over the same box, which is expected in the
// coordinates of the whole bubble. A quote without a callback or reply id still gets the area, as
// static text to be read out.
void MessageBubble::addReplyTarget(QRect box)
{
    Impl& d = *impl_;
    const ChatMessage& m = inputs_.message;
    const bool tappable = inputs_.onReplyTap && m->replyToId() && !m->replyToId()->isEmpty();
    HitArea target;
    target.rect = box;
    target.key = QStringLiteral("reply-quote-tap-target");
    target.accessibleName = replySenderLabel(m, d.context.texts).value_or(QString()) + QStringLiteral(": ") +
                            m->replyContent().value_or(QString());
    target.role = tappable && !d.replyState->busy ? QAccessible::Button : QAccessible::StaticText;
    // While loading, the waiting text replaces the quote in both tooltip and accessible name, and
    // the role above is no longer a button.
    if (d.replyState->busy) {
        target.tooltip = d.context.pick("正在加载更早的消息", "Loading older messages");
        target.accessibleName = target.tooltip;
    }
    if (tappable) {
        // The closure takes copies and the shared state instead of this, so that the detached task
        // can finish after the bubble is gone.
        const std::shared_ptr<ReplyTapState> state = d.replyState;
        const auto action = inputs_.onReplyTap;
        const bool missing = inputs_.replyTargetMissing;
        target.onTap = [state, action, missing](const TapContext&) {
            // Read at the moment of the tap, so a second tap during a load is dropped and does not
            // start another one.
            if (state->busy)
                return;
            startDetached(runReplyTap(state, action, missing), QStringLiteral("MessageBubble"),
                          QStringLiteral("reply tap"));
        };
        target.cursor = Qt::PointingHandCursor;
    }
    addHitArea(target);
    const std::shared_ptr<ReplyTapState> state = d.replyState;
    const QColor layer = surfaceColor(d.context);
    // The closure is recorded even when nothing is loading and reads the flag at paint time, so
    // the veil follows busy without being recorded anew.
    d.draws.push_back([state, box, layer](QPainter& painter) {
        if (!state->busy)
            return;
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        QColor veil = layer;
        veil.setAlphaF(0.75f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(veil);
        painter.drawRoundedRect(QRectF(box), 10, 10);
        // The ring is 18 wide and high, hence the 9 taken off the centre. No progress value is
        // passed, as the length of the load is not known.
        drawProgressRing(painter, QRectF(box.center().x() - 9, box.center().y() - 9, 18, 18), 2, std::nullopt,
                         kMessageAccent, Qt::transparent, 0.0);
        painter.restore();
    });
}

bool MessageBubble::isReplyBusy() const
{
    return impl_->replyState->busy;
}

// Replays the closures in the order layout recorded them, so later ones lie on top. Before the
// first layout the list is empty and nothing is painted.
void MessageBubble::paintPart(QPainter& painter)
{
    for (const auto& draw : impl_->draws)
        draw(painter);
}

}  // namespace quillo

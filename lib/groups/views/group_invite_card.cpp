/*
 * Paints a group invite inside a chat message and keeps the invite's preview up to date. load()
 * takes the preview from the shared cache or fetches it in runLoad(), and both routes end in
 * changed(), which renews the picture and the card. What the last load left behind decides whether
 * a tap loads again, opens the chat or shows the join sheet. Repository events about the same
 * conversation force a new load. Work that finishes later tests the guard before it touches the
 * card.
 */
#include "lib/groups/views/group_invite_card.h"

#include "lib/app/notifications/notification_chat_opener.h"
#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/groups/group_invites.h"
#include "lib/groups/views/group_invite_avatar.h"
#include "lib/groups/views/group_invite_join_sheet.h"
#include "lib/messages/views/bubble_part_registry.h"
#include "lib/messages/views/message_painting.h"
#include "lib/messages/views/painted_picture.h"
#include "lib/models/json_reader.h"
#include "lib/transport/repositories/chat_repository.h"
#include "lib/transport/repositories/group_repository.h"

#include <QFontMetrics>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace quillo {
namespace {

// Heights and gaps in px. layout() adds them up and paintPart() walks down through them in the
// same order, so a row that is added or resized must change in both.
constexpr int kPadding = 12;
constexpr int kHeaderHeight = 20;
constexpr int kAvatarSize = 44;
constexpr int kLinkHeight = 18;
constexpr int kFooterHeight = 24;
constexpr int kGap = 10;

// The first place that is present decides: the nested conversation's id, then "id", then
// "conversationId". An event with a conversation object holding id "7" and a top-level id "9"
// gives "7". A deciding value without a text form gives an empty string, and the later places
// aren't tried.
QString eventConversationId(const QJsonObject& payload)
{
    const QJsonValue conversation = payload.value(QStringLiteral("conversation"));
    if (conversation.isObject())
        return jsonTextForm(conversation.toObject().value(QStringLiteral("id"))).value_or(QString());
    if (payload.contains(QStringLiteral("id")))
        return jsonTextForm(payload.value(QStringLiteral("id"))).value_or(QString());
    return jsonTextForm(payload.value(QStringLiteral("conversationId"))).value_or(QString());
}

QIcon cardIcon(const char* name, bool dark)
{
    return QIcon(QStringLiteral(":/assets/icons/bug085_%1_%2.svg")
                     .arg(QString::fromLatin1(name), dark ? QStringLiteral("dark") : QStringLiteral("light")));
}

void openConversation(const QString& conversationId)
{
    // Without an id or a registered opener a tap does nothing.
    if (conversationId.isEmpty() || !ServiceLocator::instance().isRegistered<NotificationChatOpener>())
        return;
    const std::shared_ptr<NotificationChatOpener> opener = ServiceLocator::instance().get<NotificationChatOpener>();
    // The lambda captures nothing and takes its values as parameters, because a coroutine copies
    // its parameters into its frame, while captures would be gone with the temporary lambda at the
    // first suspension. The shared pointer also keeps the opener alive until the chat is open.
    startDetached(
        [](std::shared_ptr<NotificationChatOpener> chats, QString id) -> QCoro::Task<void> {
            auto opening = chats->open(id);
            co_await std::move(opening);
        }(opener, conversationId),
        QStringLiteral("GroupInviteCard"), QStringLiteral("open chat"));
}

}  // namespace

// Lives as long as the card; the card's coroutines and subscriptions hold
// it, so that answers arriving after the card left the screen change nothing.
class GroupInviteCard::Guard : public QObject {};

GroupInviteCard::GroupInviteCard(PartContext context, QString inviteCode, QString link, bool own,
                                 std::optional<QString> senderName)
    : PaintedPart(std::move(context)), inviteCode_(std::move(inviteCode)), link_(std::move(link)), own_(own),
      senderName_(std::move(senderName)), guard_(std::make_unique<Guard>())
{
    // Without a chat repository the card still loads its preview but hears of no changes.
    if (ServiceLocator::instance().isRegistered<ChatRepository>()) {
        const std::shared_ptr<ChatRepository> chats = ServiceLocator::instance().get<ChatRepository>();
        chats->joinRequestUpdatedStream(guard_.get(),
                                        [this](const QJsonObject& payload) { onJoinRequestUpdated(payload); });
        chats->conversationNewStream(guard_.get(), [this](const QJsonObject& payload) { onConversationNew(payload); });
    }
    // The first load waits for the next turn of the event loop, when the constructor has returned.
    // With the guard as its context the timer is dropped if the card is destroyed before that.
    QTimer::singleShot(0, guard_.get(), [this] { load(false); });
}

// Defaulted here because the header only declares PaintedPicture, and the unique_ptr needs the
// complete type to delete it.
GroupInviteCard::~GroupInviteCard() = default;

void GroupInviteCard::setInvite(QString inviteCode, QString link)
{
    // The link is stored before the codes are compared, since two links may differ in text and
    // still carry one code; that case needs a repaint but no load.
    link_ = std::move(link);
    if (inviteCode == inviteCode_) {
        invalidate();
        return;
    }
    inviteCode_ = std::move(inviteCode);
    load(false);
}

QString GroupInviteCard::language() const
{
    return apiLanguageCode(context().texts);
}

QString GroupInviteCard::title() const
{
    // A known name wins over the loading state, so a card that loads again keeps its title instead
    // of falling back to "…".
    if (preview_ && !preview_->name.isEmpty())
        return preview_->name;
    if (loading_)
        return QStringLiteral("…");
    return context().pick("邀请链接无效", "Invalid invite link");
}

bool GroupInviteCard::showsPendingChip() const
{
    return preview_ && preview_->pending();
}

QString GroupInviteCard::footerText() const
{
    if (showsPendingChip())
        return context().pick("已申请 · 等待群主审核", "Requested · Awaiting review");
    return context().pick("点击即可加入群聊", "Tap to join the group");
}

// Joins three parts, for example "Group invite · Book club · Tap to join the group", so it changes
// with the preview.
QString GroupInviteCard::accessibleName() const
{
    return context().pick("群聊邀请", "Group invite") + QStringLiteral(" · ") + title() + QStringLiteral(" · ") +
           footerText();
}

void GroupInviteCard::changed()
{
    // The picture comes first, so that the repaint finds one that belongs to the current preview.
    updatePicture();
    invalidate();
}

void GroupInviteCard::updatePicture()
{
    const QString url = preview_ ? preview_->avatarUrl.value_or(QString()).trimmed() : QString();
    // A forced load often brings the same address back; the picture is then kept and doesn't
    // flicker through the initials tile.
    if (url == pictureUrl_)
        return;
    pictureUrl_ = url;
    // The old picture goes even when no new one follows, or the former avatar would stay beside
    // the new name.
    picture_.reset();
    if (url.isEmpty())
        return;
    AttachmentImageInputs inputs;
    inputs.url = url;
    // Decoded 88 wide for a box of 44, which keeps it sharp on a screen with two device pixels per
    // px.
    inputs.decodeWidth = kAvatarSize * 2;
    picture_ = std::make_unique<PaintedPicture>(inputs, true, [this] { requestRepaint(); });
}

void GroupInviteCard::load(bool force)
{
    // The key is made from the language as well as the code, because the preview is requested in a
    // language.
    const QString key = GroupInvitePreviewCache::keyOf(language(), inviteCode_);
    // A fresh cache entry settles the whole state at once and starts no coroutine. Forced loads
    // skip it, since they follow events or a closed join sheet, after which the entry may be out
    // of date.
    if (!force) {
        if (const std::optional<GroupInvitePreview> cached = GroupInvitePreviewCache::fresh(key)) {
            preview_ = cached;
            loading_ = false;
            errorText_.reset();
            changed();
            return;
        }
    }
    // preview_ is left as it is, so the card goes on showing the last known group until the answer
    // arrives.
    loading_ = true;
    errorText_.reset();
    changed();
    // Code, language and key travel as copies: setInvite() may change inviteCode_ during the
    // fetch, and the answer must still be stored under the key it was asked for.
    startDetached(runLoad(QPointer<QObject>(guard_.get()), this, inviteCode_, language(), key),
                  QStringLiteral("GroupInviteCard"), QStringLiteral("load"));
}

// Static, with the card as a bare pointer: after the await it may be used only once the guard has
// been found alive.
QCoro::Task<void> GroupInviteCard::runLoad(QPointer<QObject> guard, GroupInviteCard* card, QString code,
                                           QString language, QString key)
{
    // Copied before the first suspension, while the card is sure to exist.
    const AppLocalizations texts = card->context().texts;
    std::optional<GroupInvitePreview> answer;
    std::exception_ptr failure;
    try {
        const std::shared_ptr<GroupRepository> groups = ServiceLocator::instance().get<GroupRepository>();
        auto fetch = groups->previewInvite(code, language);
        answer = co_await std::move(fetch);
    } catch (...) {
        // The exception is carried out of the handler, so that success and failure both pass the
        // same guard test below.
        failure = std::current_exception();
    }
    if (!guard)
        co_return;
    if (answer) {
        GroupInvitePreviewCache::store(key, *answer);
        card->preview_ = answer;
    } else {
        // Every failure must leave an error text, because tap() reads it as the sign to try again;
        // the fallback fills in when inviteFailureText() has none.
        const QString couldNot = texts.pick("加入群组失败，请稍后重试。", "Couldn't join the group. Please try again.");
        // Only that it failed shows (the title); the text itself never does.
        card->errorText_ = inviteFailureText(failure, couldNot, texts).value_or(couldNot);
    }
    card->loading_ = false;
    card->changed();
}

void GroupInviteCard::tap(QWidget* anchor)
{
    // Tested before the preview: a failed reload can leave an older preview in place, and a tap
    // then loads again instead of acting on old data.
    if (errorText_) {
        load(true);
        return;
    }
    if (!preview_) {
        // A tap during the first load is ignored. loading_ starts as true, so this also covers the
        // moment before the constructor's timer fires.
        if (!loading_)
            load(true);
        return;
    }
    if (preview_->isMember) {
        openConversation(preview_->conversationId);
        return;
    }
    // The anchor goes along as a QPointer and the preview as a copy, since both the view and the
    // card's state can change while the sheet is open.
    startDetached(
        runTap(QPointer<QObject>(guard_.get()), this, QPointer<QWidget>(anchor), inviteCode_, *preview_, senderName_),
        QStringLiteral("GroupInviteCard"), QStringLiteral("join sheet"));
}

QCoro::Task<void> GroupInviteCard::runTap(QPointer<QObject> guard, GroupInviteCard* card, QPointer<QWidget> anchor,
                                          QString code, GroupInvitePreview preview, std::optional<QString> inviterName)
{
    auto showing = showGroupInviteJoinSheet(anchor, code, preview, inviterName);
    const std::optional<GroupInviteJoinSheetResult> result = co_await std::move(showing);
    if (!guard)
        co_return;
    // An id means there is a chat to open. A dismissed sheet gives no result, and the card then
    // loads by force, because a join request may have been sent from the sheet and the chip must
    // show it.
    if (result && result->conversationId && !result->conversationId->isEmpty()) {
        openConversation(*result->conversationId);
        co_return;
    }
    card->load(true);
}

void GroupInviteCard::onJoinRequestUpdated(const QJsonObject& payload)
{
    // Events are matched by the conversation id, which only a loaded preview supplies.
    if (!preview_)
        return;
    if (jsonTextForm(payload.value(QStringLiteral("conversationId"))).value_or(QString()) == preview_->conversationId)
        load(true);
}

void GroupInviteCard::onConversationNew(const QJsonObject& payload)
{
    if (!preview_)
        return;
    if (eventConversationId(payload) == preview_->conversationId)
        load(true);
}

QSize GroupInviteCard::layout(int width)
{
    const int w = std::min(kWidth, width);
    // The sum is 171 px whatever the state, so a preview that arrives later doesn't change the
    // message's height. The width is 256 at most; a bubble 200 wide gets a card of 200.
    const int height =
        kPadding + kHeaderHeight + kGap + kAvatarSize + kGap + 1 + kGap + kLinkHeight + kGap + kFooterHeight + kPadding;
    HitArea card;
    card.rect = QRect(0, 0, w, height);
    card.key = QStringLiteral("group-invite-card");
    card.accessibleName = accessibleName();
    card.cursor = Qt::PointingHandCursor;
    QPointer<QObject> guard(guard_.get());
    // The callback holds the card as a bare this and so asks the guard first. The parameter hides
    // the method of the same name, hence the explicit this->tap.
    card.onTap = [this, guard](const TapContext& tap) {
        if (guard)
            this->tap(tap.view.data());
    };
    addHitArea(card);
    return QSize(w, height);
}

void GroupInviteCard::paintPart(QPainter& painter)
{
    const bool dark = context().isDark();
    const QRectF frame(QPointF(0, 0), QSizeF(size()));
    const qreal inner = frame.width() - 2 * kPadding;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor border = own_ ? kMessageAccent : (dark ? QColor(0x3A, 0x40, 0x4A) : QColor(0xE3, 0xE6, 0xEA));
    painter.setPen(QPen(border, 1));
    painter.setBrush(dark ? QColor(0x2A, 0x2F, 0x37) : QColor(Qt::white));
    // A pen 1 px wide is centred on its path; the half pixel inset keeps the whole stroke inside
    // the card.
    painter.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);

    // y is the top of the current row. Each block ends by adding its own height and the gap, so
    // the steps must stay in this order.
    qreal y = kPadding;
    cardIcon("group", dark).paint(&painter, QRect(kPadding, static_cast<int>(y) + 2, 16, 16));
    painter.setPen(kMessageAccent);
    painter.setFont(messageFont(13, QFont::DemiBold));
    painter.drawText(QRectF(kPadding + 22, y, inner - 22, kHeaderHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     context().pick("群聊邀请", "Group invite"));
    y += kHeaderHeight + kGap;

    const QRectF avatar(kPadding, y, kAvatarSize, kAvatarSize);
    const QString avatarName = preview_ && !preview_->name.isEmpty() ? preview_->name : QStringLiteral("?");
    // While the picture is loading or after it failed, the initials tile stands in its place.
    if (picture_ && picture_->state() == PaintedPicture::State::Shown) {
        QPainterPath clip;
        clip.addRoundedRect(avatar, kAvatarSize * 0.27, kAvatarSize * 0.27);
        // The inner save and restore confine the clip to the avatar; without them the text painted
        // next would be cut off.
        painter.save();
        painter.setClipPath(clip);
        picture_->paint(painter, avatar, ImageFit::Cover);
        painter.restore();
    } else {
        paintGroupInitialsTile(painter, avatar, avatarName);
    }
    const qreal textLeft = kPadding + kAvatarSize + 10;
    // At the full width the text starts at 12 + 44 + 10 = 66 and has 256 - 12 - 66 = 178 px;
    // longer names end in an ellipsis.
    const qreal textWidth = frame.width() - kPadding - textLeft;
    const QColor ink = dark ? QColor(0xF1, 0xF5, 0xF9) : QColor(0x11, 0x18, 0x27);
    const QFont titleFont = messageFont(15, QFont::Bold);
    painter.setFont(titleFont);
    painter.setPen(ink);
    painter.drawText(QRectF(textLeft, y + 2, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(titleFont).elidedText(title(), Qt::ElideRight, static_cast<int>(textWidth)));
    painter.setFont(messageFont(12));
    painter.setPen(footerColor(context()));
    painter.drawText(QRectF(textLeft, y + 24, textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
                     context().pick("邀请你加入群聊", "Invites you to join the group"));
    y += kAvatarSize + kGap;

    painter.setPen(QPen(dark ? QColor(0x3A, 0x40, 0x4A) : QColor(0xEE, 0xF0, 0xF3), 1));
    // The half pixel puts the line in the middle of its pixel row, which is the 1 counted in the
    // height.
    painter.drawLine(QPointF(kPadding, y + 0.5), QPointF(frame.width() - kPadding, y + 0.5));
    y += 1 + kGap;

    cardIcon("link", dark).paint(&painter, QRect(kPadding, static_cast<int>(y) + 2, 14, 14));
    const QFont linkFont = messageFont(12);
    painter.setFont(linkFont);
    painter.setPen(kMessageAccent);
    painter.drawText(QRectF(kPadding + 20, y, inner - 20, kLinkHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(linkFont).elidedText(link_, Qt::ElideRight, static_cast<int>(inner - 20)));
    y += kLinkHeight + kGap;

    const QFont footerFont = messageFont(12, QFont::Medium);
    painter.setFont(footerFont);
    if (showsPendingChip()) {
        const int textWidthNeeded = QFontMetrics(footerFont).horizontalAdvance(footerText());
        // Beside the text the chip needs 8 px at each end, 14 for the clock and 6 between them: a
        // text of 150 gives 186. It never grows beyond the inner width, 232 on a full card.
        const QRectF chip(kPadding, y, std::min<qreal>(inner, textWidthNeeded + 16 + 14 + 6), kFooterHeight);
        QColor tint = kMessageAccent;
        tint.setAlphaF(dark ? 0.2 : 0.1);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawRoundedRect(chip, kFooterHeight / 2.0, kFooterHeight / 2.0);
        cardIcon("clock", dark)
            .paint(&painter, QRect(static_cast<int>(chip.left()) + 8, static_cast<int>(y) + 5, 14, 14));
        painter.setPen(kMessageAccent);
        painter.drawText(chip.adjusted(8 + 14 + 6, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter, footerText());
    } else {
        painter.setPen(footerColor(context()));
        painter.drawText(QRectF(kPadding, y, inner, kFooterHeight), Qt::AlignLeft | Qt::AlignVCenter, footerText());
    }
    painter.restore();
}

void registerGroupInviteCardPart()
{
    // The request's shownName becomes the sender name, which the join sheet later shows as the
    // inviter.
    bubble_parts::registerPart(QString::fromLatin1(bubble_parts::kGroupInviteCard),
                               [](const BubblePartRequest& request, const PartContext& context) {
                                   return std::make_unique<GroupInviteCard>(context, request.inviteCode, request.link,
                                                                            request.own, request.shownName);
                               });
}

}  // namespace quillo

/*
 * Draws and measures the rows of the chat list. A ConversationRow is first turned into a plain
 * ConversationTileContent, which settles texts, flags and the call state without any painting;
 * paint() then only lays that content out. The same content decides where the Accept button is, so
 * the tooltip and the drawn button agree. Heights are worked out separately, straight from the
 * model roles and the invitation hook, and have to follow the same conditions as the content. A
 * list view that uses this tile answers size requests from its own kept heights, while other views
 * get a fresh measurement.
 */
#include "lib/screens/chats/chat_list/conversation_tile.h"

#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/avatar_palette.h"
#include "lib/app/widgets/components/component_symbols.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/group_avatar.h"
#include "lib/app/widgets/components/row_avatar_painter.h"
#include "lib/app/widgets/components/user_avatar.h"
#include "lib/chat/group_member_for_message.h"
#include "lib/messages/system_event_text.h"
#include "lib/models/user_summary.h"
#include "lib/screens/chats/chat_list/conversation_list_view.h"
#include "lib/screens/chats/chat_list/view_models/conversation_row_model.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace quillo {
namespace {

// The small marks after a name. Their order on screen comes from the mark() calls in paint(), not
// from the order here.
enum class RowMark { Lock, Pin, Muted, Blocked };

TextLanguage languageOf(const AppLocalizations& texts)
{
    return texts.isChinese() ? TextLanguage::Chinese : TextLanguage::English;
}

// Takes the end of the list as the latest message. An empty list gives no value, which later
// leaves the time blank and turns the preview into the greeting.
std::optional<ChatMessage> lastOf(const QList<ChatMessage>& messages)
{
    if (messages.isEmpty())
        return std::nullopt;
    return messages.last();
}

// A transfer arrives in two forms: a message of type TRANSFER, or a SYSTEM message whose metadata
// has the kind "transfer". The type is compared in any letter case, the kind only in lower case.
bool isTransferLine(const ChatMessage& message)
{
    const QString type = message->type.toUpper();
    if (type == QLatin1String("TRANSFER"))
        return true;
    return type == QLatin1String("SYSTEM") && message->metadata() &&
           message->metadata()->value(QStringLiteral("kind")).toString() == QLatin1String("transfer");
}

// Replaces one character with one space, so "a\r\nb" becomes "a", two spaces, "b". Nothing is
// trimmed or collapsed.
QString oneLine(QString text)
{
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

QFont fontOf(int pixelSize, int weight)
{
    return appFont(pixelSize, weight);
}

}  // namespace

// Gives the hour and minute for a time on the current day and month with day for any other, future
// days included. The calendar day decides, not the hours passed: a message from 23:59 shows its
// date at 00:01. The year is not part of the label, and an invalid time gives an empty string.
QString conversationTimeLabel(const QDateTime& time, const QString& localeName, const QDateTime& now)
{
    if (!time.isValid())
        return {};
    // Both times move to the local zone before their dates are compared; otherwise a message near
    // midnight could land on the wrong day.
    const QDateTime local = time.toLocalTime();
    const QDateTime current = now.toLocalTime();
    const bool chinese = localeName.startsWith(QLatin1String("zh"));
    // The locale follows the app's language rather than the system's, so month names match the
    // rest of the row. Any name starting with "zh" counts as Chinese, all others as US English.
    const QLocale locale(chinese ? QLocale::Chinese : QLocale::English,
                         chinese ? QLocale::China : QLocale::UnitedStates);
    if (local.date() == current.date())
        return locale.toString(local.time(), QStringLiteral("HH:mm"));
    return locale.toString(local.date(), chinese ? QStringLiteral("MMMd日") : QStringLiteral("MMM d"));
}

// Decides whether a direct row offers Accept. The call has to be ringing and must come from the
// peer, so a call this user started gives false even while it rings.
bool hasRingingCall(const DirectConversation& row)
{
    if (!row->activeCall)
        return false;
    const ActiveCallSummary& call = *row->activeCall;
    const QString status = call.status.toUpper();
    // An ongoing call with at most one participant still counts as ringing, since nobody has
    // joined the first one. A missing count reads as 0 and so passes too; with 2 participants the
    // call is no longer ringing.
    const bool ringing = status == QLatin1String("RINGING") ||
                         (status == QLatin1String("ONGOING") && call.participantCount.value_or(0) <= 1);
    if (!ringing)
        return false;
    // An unknown initiator is treated as the peer, so the row still offers Accept.
    return call.initiatorId.isEmpty() || call.initiatorId == row->peer->id;
}

QString groupCallLabel(bool video, const AppLocalizations& texts)
{
    return video ? texts.pick("群组视频通话", "Group video call") : texts.pick("群组语音通话", "Group voice call");
}

QString participantCountLabel(qint64 count, const AppLocalizations& texts)
{
    if (texts.isChinese())
        return QStringLiteral("%1 位参与者").arg(count);
    // Only English needs a singular: 1 gives "1 participant", while 0 and 3 give "0 participants"
    // and "3 participants". Callers here ask only for counts above 0.
    return count == 1 ? QStringLiteral("1 participant") : QStringLiteral("%1 participants").arg(count);
}

QString callParticipantsLabel(const ActiveCallSummary& call, const AppLocalizations& texts)
{
    const qint64 count = call.participantCount.value_or(0);
    if (count < 1)
        return groupCallLabel(call.type.toUpper() == QLatin1String("VIDEO"), texts);
    return participantCountLabel(count, texts);
}

QString mentionPrefixText(const AppLocalizations& texts)
{
    return texts.pick("有人@我", "Someone @me");
}

MessagePreviewLine conversationKindPreview(const ChatMessage& message, const AppLocalizations& texts)
{
    return previewLineOf(message, languageOf(texts), systemEventTextFn());
}

// Joins the parts in the order paint() draws them, for example "Someone @me Anna: hello". The
// prefix already ends in its own separator, so none is added here, and the icon has no text form.
QString ConversationPreviewLine::plainText(const AppLocalizations& texts) const
{
    QString line;
    if (mention)
        line = mentionPrefixText(texts) + QLatin1Char(' ');
    return line + prefix + text;
}

// Picks the first case that applies: typing, no message, transfer, then an ordinary message. The
// mention flag is set before any of them, so it survives each early return.
ConversationPreviewLine conversationPreviewLineOf(const ConversationPreviewInput& input, const AppLocalizations& texts)
{
    ConversationPreviewLine line;
    line.mention = input.mentionedMe;
    if (input.isTyping) {
        line.typing = true;
        line.text = texts.pick("正在输入...", "is typing...");
        return line;
    }
    if (!input.message) {
        line.text = texts.pick("打个招呼 👋", "Say hi 👋");
        return line;
    }
    const ChatMessage& message = *input.message;
    // A transfer leaves both prefix and text empty; at most the mention remains on the line.
    if (isTransferLine(message))
        return line;
    // Own messages are checked first, so "You: " wins over a sender name. An empty sender name
    // adds no prefix, which avoids a line starting with a bare colon.
    if (message->isMine)
        line.prefix = texts.pick("你：", "You: ");
    else if (input.showSenderName && !input.senderName.isEmpty())
        line.prefix = input.senderName + QStringLiteral(": ");
    const MessagePreviewLine kind = conversationKindPreview(message, texts);
    line.icon = kind.icon;
    line.text = oneLine(kind.text);
    return line;
}

// Tries the sources in order: the deleted account label, the name carried by the message, then the
// matching group member. A deleted sender therefore never shows the old name still stored in the
// message. An empty result means no prefix in the preview.
QString groupSenderName(const GroupConversation& group, const ChatMessage& message, const AppLocalizations& texts)
{
    if (message->senderDeleted)
        return deletedAccountLabel(languageOf(texts));
    const QString name = message->senderName.value_or(QString()).trimmed();
    if (!name.isEmpty())
        return name;
    if (const std::optional<GroupMember> member = groupMemberForMessage(group, message))
        return userDisplayName(member->user, languageOf(texts));
    return {};
}

// Fills the content from one side of the row only. Typing counts for direct rows alone and the
// invitation for groups alone; the other kind ignores the argument. Fields a branch does not set
// keep their defaults, so acceptCall is never set for a group and locked never for a direct row.
ConversationTileContent conversationTileContentOf(const ConversationRow& row, bool isTyping,
                                                  const std::optional<MeetingInvitation>& invitation,
                                                  const AppLocalizations& texts, const QDateTime& now)
{
    ConversationTileContent c;
    c.group = row.isGroup();
    const TextLanguage language = languageOf(texts);
    std::optional<ChatMessage> last;
    ConversationPreviewInput input;
    if (c.group) {
        const GroupConversation& g = row.group;
        c.name = g->name;
        c.avatarName = g->name;
        c.avatarUrl = g->avatarUrl;
        c.locked = g->lockedAt.has_value();
        // Either the timestamp or the flag makes a row pinned. isPinnedRow() repeats this rule for
        // the neighbouring row, so the two must change together or the joined background of pinned
        // rows breaks.
        c.pinned = g->pinnedAt.has_value() || g->pinned;
        c.muted = g->muted;
        c.unreadCount = g->unreadCount;
        // A locked group hides its call entirely. videoCall may still be true then, so it means
        // something only together with inCall.
        c.inCall = g->activeCall.has_value() && !c.locked;
        c.videoCall = g->activeCall && g->activeCall->type.toUpper() == QLatin1String("VIDEO");
        last = lastOf(g->lastMessages);
        // True only when there is a last message; the dereference of last below relies on that.
        input.showSenderName = last && !(*last)->isMine;
        if (input.showSenderName)
            input.senderName = groupSenderName(g, *last, texts);
        input.mentionedMe = g->mentionedMe;
        if (c.inCall) {
            c.callLine = groupCallLabel(c.videoCall, texts);
            const qint64 count = g->activeCall->participantCount.value_or(0);
            // With a video call and 3 participants the line reads "Group video call", two spaces,
            // "3 participants". Without a known count only the kind of call is shown.
            if (count > 0)
                c.callLine += QStringLiteral("  ") + participantCountLabel(count, texts);
        }
        if (invitation) {
            const QString inviter =
                invitation->inviterName.trimmed().isEmpty() ? texts.pick("某人", "Someone") : invitation->inviterName;
            c.invitationLine = texts.isChinese()
                                   ? QStringLiteral("语音会议进行中 · %1邀请了你").arg(inviter)
                                   : QStringLiteral("Voice meeting in progress · %1 invited you").arg(inviter);
        }
    } else {
        const DirectConversation& d = row.direct;
        c.name = userDisplayName(d->peer, language);
        c.avatarName = userProfileName(d->peer, language);
        c.avatarUrl = d->peer->avatarUrl;
        c.deleted = d->peer->deleted;
        c.online = d->peer->online;
        c.verified = d->peer->isCustomerService;
        c.pinned = d->pinnedAt.has_value() || d->pinned;
        c.muted = d->muted;
        c.blocked = d->relationship && d->relationship->toUpper() == QLatin1String("BLOCKED");
        c.unreadCount = d->unreadCount;
        c.inCall = d->activeCall.has_value();
        c.videoCall = d->activeCall && d->activeCall->type.toUpper() == QLatin1String("VIDEO");
        // This one flag narrows the text column, draws the button and gives it a hit area.
        c.acceptCall = c.inCall && hasRingingCall(d);
        if (c.inCall)
            c.callLine = callParticipantsLabel(*d->activeCall, texts);
        last = lastOf(d->lastMessages);
        input.isTyping = isTyping;
    }
    c.hasUnread = c.unreadCount > 0;
    input.message = last;
    input.hasUnread = c.hasUnread;
    c.preview = conversationPreviewLineOf(input, texts);
    // Without a message the time stays empty, takes no width, and leaves its room to the name.
    if (last)
        c.time = conversationTimeLabel((*last)->createdAt, texts.localeName(), now);
    return c;
}

// The values are given by position, so they must stay in the order ConversationTileColors expects,
// in both themes.
ConversationTileColors conversationTileColors(bool dark)
{
    if (dark)
        return {QColor(0x34, 0xC7, 0x59), QColor(0x22, 0x2A, 0x36), QColor(0xF0, 0x44, 0x38), QColor(0x5A, 0x60, 0x6B),
                QColor(0x33, 0x3A, 0x46)};
    return {QColor(0x22, 0xB5, 0x4C), QColor(0xF2, 0xF5, 0xFA), QColor(0xF0, 0x44, 0x38), QColor(0xB8, 0xBE, 0xC8),
            QColor(0xE3, 0xE7, 0xEE)};
}

// Either hook may be left empty: an empty invitationFor means no invitations, an empty now means
// the system clock.
ConversationTile::ConversationTile(Hooks hooks, QObject* parent) : QStyledItemDelegate(parent), hooks_(std::move(hooks))
{
}

// Builds the content anew on each call and keeps nothing. An index without a ConversationRow, such
// as the loading item, yields default content, which has no Accept button.
ConversationTileContent ConversationTile::contentAt(const QModelIndex& index) const
{
    const QVariant value = index.data(ConversationRowModel::RowRole);
    if (!value.canConvert<ConversationRow>())
        return {};
    const ConversationRow row = value.value<ConversationRow>();
    std::optional<MeetingInvitation> invitation;
    if (row.isGroup() && hooks_.invitationFor)
        invitation = hooks_.invitationFor(row.id());
    const QDateTime now = hooks_.now ? hooks_.now() : QDateTime::currentDateTime();
    return conversationTileContentOf(row, index.data(ConversationRowModel::TypingRole).toBool(), invitation,
                                     appTextsOf(this), now);
}

// Accepts an invalid index because paint() asks about the row after the last one. That case, and
// items that hold no conversation, count as not pinned.
bool ConversationTile::isPinnedRow(const QModelIndex& index)
{
    const QVariant value = index.isValid() ? index.data(ConversationRowModel::RowRole) : QVariant();
    if (!value.canConvert<ConversationRow>())
        return false;
    const ConversationRow row = value.value<ConversationRow>();
    if (row.isGroup())
        return row.group->pinnedAt.has_value() || row.group->pinned;
    return row.direct->pinnedAt.has_value() || row.direct->pinned;
}

// Centres the button in kRowHeight, not in the height of the given rectangle. The full item
// rectangle and the one without the gap share top and right edge, so hit test and painting get the
// same place from either, and an extra invitation line would not move it.
QRect ConversationTile::acceptButtonRectIn(const QRect& rowRect)
{
    return QRect(rowRect.right() - kHorizontalPadding - kAcceptSize, rowRect.top() + (kRowHeight - kAcceptSize) / 2,
                 kAcceptSize, kAcceptSize);
}

// An empty rectangle contains no point, so callers can test a position without asking first
// whether a call is ringing.
QRect ConversationTile::acceptButtonRect(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!contentAt(index).acceptCall)
        return {};
    return acceptButtonRectIn(option.rect);
}

// Works out the height from scratch for the three kinds of item. A conversation takes kRowHeight
// plus kRowGap, and kInvitationLineHeight more when invited; paint() later takes the gap off
// again.
int ConversationTile::measureHeight(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto kind =
        static_cast<ConversationListModel::ItemKind>(index.data(ConversationListModel::kKindRole).toInt());
    if (kind == ConversationListModel::ItemKind::Request) {
        // The request card's height follows its lines at the list's width.
        const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
        const QWidget* card = view ? view->indexWidget(index) : nullptr;
        const int width = view ? view->viewport()->width() : 0;
        // The card can only be asked once it is set on the index and the viewport has a width.
        // Until then a fixed height stands in.
        if (card && card->hasHeightForWidth() && width > 0)
            return card->heightForWidth(width);
        return kRequestItemHeight;
    }
    if (kind == ConversationListModel::ItemKind::LoadingMore)
        return kLoadingMoreHeight;
    // The invitation line shows for a group with an invitation (see
    // conversationTileContentOf); nothing else of the row changes its height.
    const bool invited = index.data(ConversationRowModel::IsGroupRole).toBool() && hooks_.invitationFor &&
                         hooks_.invitationFor(index.data(ConversationRowModel::IdRole).toString()).has_value();
    return kRowHeight + kRowGap + (invited ? kInvitationLineHeight : 0);
}

QSize ConversationTile::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // 400 is the width used when the view gives no usable one.
    const int width = option.rect.width() > 0 ? option.rect.width() : 400;
    // The list asks for every item on each layout: it answers from the
    // heights it keeps, and only the request may take the list's width.
    const auto* list = qobject_cast<const ConversationListView*>(option.widget);
    // Kept heights are used only when this tile is the list's own delegate. Any other view, or
    // another tile on the same list, goes on to measureHeight().
    if (list && list->tile() == this) {
        const int height = list->itemHeight(option, index);
        // The request can only be row 0, so the widget lookup is skipped for all other items.
        const QWidget* card = index.row() == 0 && list->items()->hasRequest() ? list->indexWidget(index) : nullptr;
        const int listWidth = list->viewport()->width();
        if (card && card->hasHeightForWidth() && listWidth > 0)
            return QSize(listWidth, height);
        return QSize(width, height);
    }
    const int height = measureHeight(option, index);
    const auto kind =
        static_cast<ConversationListModel::ItemKind>(index.data(ConversationListModel::kKindRole).toInt());
    if (kind == ConversationListModel::ItemKind::Request) {
        const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
        const QWidget* card = view ? view->indexWidget(index) : nullptr;
        const int listWidth = view ? view->viewport()->width() : 0;
        // Same width rule as for the list above: a card whose height depends on its width reports
        // the viewport width that height was measured for. Change both places together.
        if (card && card->hasHeightForWidth() && listWidth > 0)
            return QSize(listWidth, height);
    }
    return QSize(width, height);
}

// Returning true ends the event with the Accept tooltip; any other position goes to the base
// class, which handles the item's usual tooltip.
bool ConversationTile::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                 const QModelIndex& index)
{
    const AppLocalizations texts = appTextsOf(this);
    if (acceptButtonRect(option, index).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), texts.pick("接受", "Accept"), view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

// Paints from back to front: background, pinned gap, hover, avatar with its badge, then the text
// lines and the Accept button. The time and the badge are placed before the name and preview,
// because those get only the width left over.
void ConversationTile::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto kind =
        static_cast<ConversationListModel::ItemKind>(index.data(ConversationListModel::kKindRole).toInt());
    // The request is shown by a widget set on its index, so the delegate draws nothing beneath it.
    if (kind == ConversationListModel::ItemKind::Request)
        return;
    // The app's theme: the list's own style sheet leaves its palette transparent.
    const QWidget* widget = nullptr;
    if (kind == ConversationListModel::ItemKind::LoadingMore) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF ring(option.rect.center().x() - 10, option.rect.top() + 12, 20, 20);
        // The phase is the fraction of the current second, so the ring turns once per second: 250
        // ms in gives 0.25. It moves on only when the item is repainted.
        const double phase = static_cast<double>(QDateTime::currentMSecsSinceEpoch() % 1000) / 1000.0;
        drawSpinnerArc(*painter, ring, 2, themeColorsOf(widget).primary, phase);
        painter->restore();
        return;
    }
    const ConversationTileContent c = contentAt(index);
    QRect area = option.rect;
    // The gap belongs to the item's height but not to the row's surface, so it comes off before
    // anything is placed.
    area.setHeight(area.height() - kRowGap);
    const bool nextPinned = isPinnedRow(index.siblingAtRow(index.row() + 1));
    const bool dark = isDarkTheme(widget);
    const AppThemeColors& theme = themeColorsOf(widget);
    const ConversationTileColors colors = conversationTileColors(dark);
    const AppLocalizations texts = appTextsOf(this);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);

    // Pinned rows fill the full width with square corners so that neighbours can join; other rows
    // sit 6 px in from each side with rounded corners.
    const QRectF surface = QRectF(area).adjusted(c.pinned ? 0 : 6, 0, c.pinned ? 0 : -6, 0);
    const qreal radius = c.pinned ? 0 : 14;
    // The call tint takes precedence over the pinned background. Insetting by half a pixel keeps
    // the 1 px outline inside the surface.
    if (c.inCall) {
        QColor tint = colors.call;
        tint.setAlpha(dark ? 40 : 24);
        QColor outline = colors.call;
        outline.setAlpha(90);
        painter->setPen(QPen(outline, 1));
        painter->setBrush(tint);
        painter->drawRoundedRect(surface.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    } else if (c.pinned) {
        painter->fillRect(surface, colors.pinnedBackground);
    }
    if (c.pinned && nextPinned) {
        // Pinned rows read as one block: the gap takes their background
        // and a hairline in the divider colour.
        const QRectF gap(area.left(), area.bottom() + 1, area.width(), kRowGap);
        painter->fillRect(gap, colors.pinnedBackground);
        // The hairline starts where the text column does, past padding, avatar and 12 px of space,
        // and runs to the right edge.
        painter->fillRect(QRectF(area.left() + kHorizontalPadding + kAvatarSize + 12, gap.center().y(),
                                 area.width() - kHorizontalPadding - kAvatarSize - 12, 1),
                          colors.divider);
    }
    // Translucent, and drawn before the avatar and text, so it shades the background without
    // dimming them.
    if (option.state & QStyle::State_MouseOver) {
        QColor hover = theme.line;
        hover.setAlpha(dark ? 60 : 70);
        painter->setPen(Qt::NoPen);
        painter->setBrush(hover);
        painter->drawRoundedRect(surface, radius, radius);
    }

    // The avatar.
    const QRectF avatar(area.left() + kHorizontalPadding, area.top() + (kRowHeight - kAvatarSize) / 2.0, kAvatarSize,
                        kAvatarSize);
    RowAvatar look;
    look.name = c.avatarName;
    if (!c.avatarUrl.isEmpty())
        look.avatarUrl = c.avatarUrl;
    look.deleted = c.deleted;
    look.shape = c.group ? RowAvatarShape::GroupTile : RowAvatarShape::Round;
    RowAvatarPainter::instance().paint(*painter, avatar, look, qobject_cast<const QAbstractItemView*>(option.widget),
                                       index);
    // During a call the call badge is drawn instead of the presence dot. Groups and deleted
    // accounts have no dot either.
    if (!c.group && !c.deleted && c.online && !c.inCall) {
        const QRectF dot = UserAvatar::presenceDotRect(kAvatarSize).translated(avatar.topLeft());
        painter->setPen(QPen(theme.pageBackground, 2));
        painter->setBrush(QColor(0x22, 0xC5, 0x5E));
        painter->drawEllipse(dot);
    }
    if (c.inCall) {
        // The 20 px badge starts 18 px before the avatar's corner, so it reaches 2 px beyond it on
        // both sides.
        const QRectF badge(avatar.right() - 18, avatar.bottom() - 18, 20, 20);
        painter->setPen(QPen(theme.pageBackground, 2));
        painter->setBrush(colors.call);
        painter->drawEllipse(badge);
        painter->setPen(QPen(Qt::white, 1.6));
        painter->setBrush(Qt::NoBrush);
        const QRectF glyph = badge.adjusted(5, 5, -5, -5);
        if (c.videoCall) {
            painter->drawRect(QRectF(glyph.left(), glyph.top() + 2, glyph.width() * 0.65, glyph.height() - 4));
            painter->drawLine(QPointF(glyph.left() + glyph.width() * 0.65, glyph.center().y()),
                              QPointF(glyph.right(), glyph.top() + 2));
        } else {
            // Qt counts arc angles in sixteenths of a degree. This one starts at 200 degrees and
            // spans 140, giving a curve open at the top.
            painter->drawArc(glyph, 200 * 16, 140 * 16);
        }
    }

    // The column.
    const int left = static_cast<int>(avatar.right()) + 12;
    int right = area.right() - kHorizontalPadding;
    // The column ends 12 px before the button, so time, name, badge and preview all make way for
    // it.
    if (c.acceptCall)
        right -= kAcceptSize + 12;
    const int top = area.top() + 14;

    // First line: the time, then the name and its marks.
    const QColor strong = theme.appBarText;
    const QColor grey = theme.secondaryText;
    const bool emphasised = c.pinned || c.hasUnread;
    QColor timeColor = grey;
    // A call outranks unread messages for the colour. The weight is chosen apart from this, by
    // pinned or unread.
    if (c.inCall)
        timeColor = colors.call;
    else if (c.hasUnread)
        timeColor = theme.primary;
    const QFont timeFont = fontOf(12, emphasised ? QFont::DemiBold : QFont::Normal);
    const int timeWidth = QFontMetrics(timeFont).horizontalAdvance(c.time);
    painter->setFont(timeFont);
    painter->setPen(timeColor);
    painter->drawText(QRect(right - timeWidth, top, timeWidth, 20), Qt::AlignRight | Qt::AlignVCenter, c.time);

    int marksWidth = 0;
    const int markSize = 14;
    // Has to count the same flags as the mark() calls below; a mark missing here would be drawn
    // over the time when the name is long.
    const int markCount = (c.locked ? 1 : 0) + (c.pinned ? 1 : 0) + (c.muted ? 1 : 0) + (c.blocked ? 1 : 0);
    marksWidth = markCount * (markSize + 4);
    const QFont nameFont = fontOf(16, QFont::DemiBold);
    const QFontMetrics nameMetrics(nameFont);
    // The name gets what time, marks and the verified badge leave. With right 300, left 80, a time
    // 40 wide and two marks of 18, that is 300 - 40 - 8 - 80 - 36 = 136. The lower bound of 0
    // covers very narrow lists.
    const int nameRoom = std::max(0, right - timeWidth - 8 - left - marksWidth - (c.verified ? 20 : 0));
    const QString name = nameMetrics.elidedText(c.name, Qt::ElideRight, nameRoom);
    painter->setFont(nameFont);
    painter->setPen(strong);
    painter->drawText(QRect(left, top, nameRoom, 20), Qt::AlignLeft | Qt::AlignVCenter, name);
    // The marks follow the drawn width of the shortened name, not its room, so they stay next to a
    // short name.
    int x = left + nameMetrics.horizontalAdvance(name) + 4;
    if (c.verified) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(theme.primary);
        painter->drawEllipse(QRectF(x, top + 3, 14, 14));
        painter->setPen(QPen(Qt::white, 1.6));
        painter->drawLine(QPointF(x + 3.5, top + 10), QPointF(x + 6, top + 12.5));
        painter->drawLine(QPointF(x + 6, top + 12.5), QPointF(x + 10.5, top + 7));
        x += 20;
    }
    const QColor markColor = grey;
    // Draws one mark at x and moves x on by 18, the same step marksWidth assumes. x is captured by
    // reference, so the order of calls is the order from left to right.
    const auto mark = [&](RowMark kind) {
        const QRectF box(x, top + 3, markSize, markSize);
        painter->setPen(QPen(markColor, 1.4));
        painter->setBrush(Qt::NoBrush);
        switch (kind) {
        case RowMark::Lock:
            painter->drawRoundedRect(box.adjusted(2, 6, -2, 0), 1.5, 1.5);
            painter->drawArc(box.adjusted(4, 1, -4, -6), 0, 180 * 16);
            break;
        case RowMark::Pin:
            painter->drawLine(QPointF(box.left() + 3, box.top() + 7), QPointF(box.right() - 3, box.top() + 7));
            painter->drawRect(box.adjusted(4.5, 1, -4.5, -7));
            painter->drawLine(QPointF(box.center().x(), box.top() + 7), QPointF(box.center().x(), box.bottom()));
            break;
        case RowMark::Muted:
            painter->drawArc(box.adjusted(3, 1, -3, -3), 0, 180 * 16);
            painter->drawLine(QPointF(box.left() + 3, box.center().y()), QPointF(box.left() + 3, box.bottom() - 3));
            painter->drawLine(QPointF(box.right() - 3, box.center().y()), QPointF(box.right() - 3, box.bottom() - 3));
            painter->drawLine(QPointF(box.left() + 1, box.bottom() - 3), QPointF(box.right() - 1, box.bottom() - 3));
            painter->drawLine(box.topLeft() + QPointF(1, 1), box.bottomRight() - QPointF(1, 1));
            break;
        case RowMark::Blocked:
            painter->drawEllipse(box.adjusted(1.5, 1.5, -1.5, -1.5));
            painter->drawLine(box.topLeft() + QPointF(3.5, 3.5), box.bottomRight() - QPointF(3.5, 3.5));
            break;
        }
        x += markSize + 4;
    };
    if (c.locked)
        mark(RowMark::Lock);
    if (c.pinned)
        mark(RowMark::Pin);
    if (c.muted)
        mark(RowMark::Muted);
    if (c.blocked)
        mark(RowMark::Blocked);

    // Second line.
    const int second = top + 26;
    // A call line replaces preview and unread badge alike; unread messages then show only in the
    // weight of the time.
    if (c.inCall) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(colors.call);
        painter->drawEllipse(QRectF(left, second + 6, 8, 8));
        const QFont callFont = fontOf(13, QFont::DemiBold);
        painter->setFont(callFont);
        painter->setPen(colors.call);
        // The 14 px cover the 8 px dot and 6 px of space after it.
        const QString line = QFontMetrics(callFont).elidedText(c.callLine, Qt::ElideRight, right - left - 14);
        painter->drawText(QRect(left + 14, second, right - left - 14, 20), Qt::AlignLeft | Qt::AlignVCenter, line);
    } else {
        int badgeWidth = 0;
        if (c.hasUnread) {
            const QString count = QString::number(c.unreadCount);
            const QFont badgeFont = fontOf(11, QFont::Bold);
            // At least as wide as it is high, so a single digit sits in a circle: a 6 px count
            // gives 18 and is raised to 20, while a 24 px count gives a pill of 36.
            badgeWidth = std::max(20, QFontMetrics(badgeFont).horizontalAdvance(count) + 12);
            const QRectF pill(right - badgeWidth, second, badgeWidth, 20);
            painter->setPen(Qt::NoPen);
            painter->setBrush(c.muted ? colors.mutedBadge : colors.badge);
            painter->drawRoundedRect(pill, 10, 10);
            painter->setFont(badgeFont);
            painter->setPen(Qt::white);
            painter->drawText(pill, Qt::AlignCenter, count);
        }
        // Without a badge the preview runs to the end of the column; with one it stops 8 px short
        // of it.
        const int previewRight = right - (badgeWidth > 0 ? badgeWidth + 8 : 0);
        int px = left;
        const QFont mentionFont = fontOf(13, QFont::Bold);
        if (c.preview.mention) {
            const QString mention = mentionPrefixText(texts);
            painter->setFont(mentionFont);
            painter->setPen(theme.primary);
            // The mention is cut to the room left rather than shortened with dots. px then moves
            // past it, as it does after each further part of the line.
            const int w = std::min(QFontMetrics(mentionFont).horizontalAdvance(mention), previewRight - px);
            painter->drawText(QRect(px, second, w, 20), Qt::AlignLeft | Qt::AlignVCenter, mention);
            px += w + 4;
        }
        const QFont baseFont = fontOf(13, c.preview.typing || c.hasUnread ? QFont::DemiBold : QFont::Normal);
        const QColor baseColor = c.preview.typing ? theme.primary : (c.hasUnread ? strong : grey);
        painter->setFont(baseFont);
        painter->setPen(baseColor);
        const QFontMetrics baseMetrics(baseFont);
        if (!c.preview.prefix.isEmpty()) {
            const QString prefix = baseMetrics.elidedText(c.preview.prefix, Qt::ElideRight, previewRight - px);
            painter->drawText(QRect(px, second, previewRight - px, 20), Qt::AlignLeft | Qt::AlignVCenter, prefix);
            px += baseMetrics.horizontalAdvance(prefix);
        }
        // The icon is left out when 16 px or less remain. When drawn it takes 14 px plus 4 px of
        // space.
        if (c.preview.icon && px + 16 < previewRight) {
            painter->setPen(QPen(baseColor, 1.4));
            painter->setBrush(Qt::NoBrush);
            const QRectF iconBox(px, second + 3, 14, 14);
            // Only the gift has a drawing of its own, a box with lid and ribbon; other icons share
            // a rounded square.
            if (*c.preview.icon == PreviewIcon::Gift) {
                painter->drawRect(iconBox.adjusted(1, 5, -1, -1));
                painter->drawLine(QPointF(iconBox.center().x(), iconBox.top() + 5),
                                  QPointF(iconBox.center().x(), iconBox.bottom() - 1));
                painter->drawLine(QPointF(iconBox.left(), iconBox.top() + 5),
                                  QPointF(iconBox.right(), iconBox.top() + 5));
            } else {
                painter->drawRoundedRect(iconBox.adjusted(1, 1, -1, -1), 3, 3);
            }
            // Puts the plain text pen back after the icon's wider stroke.
            painter->setPen(baseColor);
            px += 18;
        }
        // Earlier parts may have used up the line, so the remaining width is kept from going below
        // 0.
        const QString rest = baseMetrics.elidedText(c.preview.text, Qt::ElideRight, std::max(0, previewRight - px));
        painter->drawText(QRect(px, second, std::max(0, previewRight - px), 20), Qt::AlignLeft | Qt::AlignVCenter,
                          rest);
    }

    // Third line: the meeting invitation of a group.
    if (!c.invitationLine.isEmpty()) {
        const QFont invitationFont = fontOf(12, QFont::DemiBold);
        painter->setFont(invitationFont);
        painter->setPen(theme.primary);
        // This line is drawn below a call line as well as below a preview. Its room comes from the
        // height measureHeight() adds, so both must depend on the same condition: a group with an
        // invitation.
        const int third = second + 22;
        const QString line =
            QFontMetrics(invitationFont).elidedText(c.invitationLine, Qt::ElideRight, area.right() - left - 16);
        painter->drawText(QRect(left, third, area.right() - left - 16, 18), Qt::AlignLeft | Qt::AlignVCenter, line);
    }

    // The Accept button of a ringing direct call.
    if (c.acceptCall) {
        const QRectF button = acceptButtonRectIn(area);
        painter->setPen(Qt::NoPen);
        painter->setBrush(colors.call);
        painter->drawEllipse(button);
        painter->setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
        painter->setBrush(Qt::NoBrush);
        painter->drawArc(button.adjusted(10, 10, -10, -10), 200 * 16, 140 * 16);
    }
    // Pairs with the save() above, so pens, fonts and render hints do not carry over to the next
    // item the view paints.
    painter->restore();
}

}  // namespace quillo

#include "lib/groups/views/group_invite_card.h"

#include "lib/app/widgets/app_router.h"
#include "lib/messages/views/bubble_part_registry.h"
#include "lib/messages/views/message_painting.h"

#include <QFontMetrics>
#include <QPainter>

namespace quillo {

GroupInviteCard::GroupInviteCard(PartContext context, QString inviteCode, QString link, bool own,
                                 std::optional<QString> senderName)
    : PaintedPart(std::move(context)), inviteCode_(std::move(inviteCode)), link_(std::move(link)), own_(own),
      senderName_(std::move(senderName))
{
}

QString GroupInviteCard::title() const
{
    return context().pick("群聊邀请", "Group invitation");
}

QString GroupInviteCard::accessibleName() const
{
    return title() + QStringLiteral(" · ") + link_;
}

QSize GroupInviteCard::layout(int width)
{
    const int w = std::min(kWidth, width);
    buttonRect_ = QRect(12, 12 + 20 + 4 + 18 + 10, w - 24, 32);
    HitArea open;
    open.rect = buttonRect_;
    open.key = QStringLiteral("group-invite-open");
    open.accessibleName = context().pick("打开", "Open");
    open.cursor = Qt::PointingHandCursor;
    const QString location = QStringLiteral("/g/") + inviteCode_;
    open.onTap = [location](const TapContext& tap) {
        if (tap.view)
            goFromContext(tap.view, location);
        else if (AppRouter* router = AppRouter::instance())
            router->go(location);
    };
    addHitArea(open);
    return QSize(w, buttonRect_.bottom() + 1 + 12);
}

void GroupInviteCard::paintPart(QPainter& painter)
{
    const QRectF card(QPointF(0, 0), QSizeF(size()));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(context().isDark() ? QColor(0x3A, 0x40, 0x4A) : QColor(0xE3, 0xE6, 0xEA), 1));
    painter.setBrush(context().isDark() ? QColor(0x2A, 0x2F, 0x37) : QColor(Qt::white));
    painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    const QColor ink = context().isDark() ? QColor(0xF1, 0xF5, 0xF9) : QColor(0x11, 0x18, 0x27);
    painter.setPen(ink);
    painter.setFont(messageFont(15, QFont::DemiBold));
    painter.drawText(QRectF(12, 12, card.width() - 24, 20), Qt::AlignLeft | Qt::AlignVCenter, title());
    painter.setPen(footerColor(context()));
    const QFont linkFont = messageFont(12);
    painter.setFont(linkFont);
    painter.drawText(QRectF(12, 36, card.width() - 24, 18), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(linkFont).elidedText(link_, Qt::ElideMiddle, static_cast<int>(card.width() - 24)));
    painter.setPen(Qt::NoPen);
    painter.setBrush(kMessageAccent);
    painter.drawRoundedRect(QRectF(buttonRect_), 16, 16);
    painter.setPen(Qt::white);
    painter.setFont(messageFont(14, QFont::DemiBold));
    painter.drawText(QRectF(buttonRect_), Qt::AlignCenter, context().pick("打开", "Open"));
    painter.restore();
}

void registerGroupInviteCardPart()
{
    bubble_parts::registerPart(QString::fromLatin1(bubble_parts::kGroupInviteCard),
                               [](const BubblePartRequest& request, const PartContext& context) {
                                   return std::make_unique<GroupInviteCard>(context, request.inviteCode, request.link,
                                                                            request.own, request.shownName);
                               });
}

}  // namespace quillo

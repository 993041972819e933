/*
 * Works out what a group member row and a role pill show and how they answer, and paints them.
 * GroupRoleBadge serves both as a widget and through static helpers, so a row can draw the same
 * pill without creating a child widget. In GroupMemberRow, trailing() picks the control at the
 * right end, and paint() lays out the name, pill and status line in the room that control leaves.
 * tap() and secondGesture() read the same flags and callbacks, so a change to the precedence in
 * one has to be matched in the others.
 */
#include "lib/groups/views/group_member_row.h"

#include "lib/app/app_localizations.h"
#include "lib/app/theme/app_theme.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/avatar_palette.h"
#include "lib/app/widgets/components/component_symbols.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/row_avatar_painter.h"
#include "lib/app/widgets/components/user_avatar.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace quillo {
namespace {

constexpr int kBadgePadding = 8;
const QColor kPresenceGreen(0x22, 0xC5, 0x5E);

// Measuring and painting share this font; a different one in either place would make the pill too
// wide or too narrow for its text.
QFont badgeFont()
{
    return appFont(GroupRoleBadge::kPixelSize, QFont::DemiBold);
}

}  // namespace

// ---- GroupRoleBadge -------------------------------------------------------------

GroupRoleBadge::GroupRoleBadge(GroupRole role, QWidget* parent) : QWidget(parent), role_(role)
{
    setObjectName(QStringLiteral("groupRoleBadge"));
    // sizeHint() measures the label for role_, which the initialiser list has already set by this
    // point.
    setFixedSize(sizeHint());
}

// Each role other than Owner gets the admin label, plain members included, so callers decide first
// whether a pill belongs there; the row's paint() does so through its role check.
QString GroupRoleBadge::labelOf(GroupRole role, const AppLocalizations& texts)
{
    if (role == GroupRole::Owner)
        return texts.pick("群主", "Owner");
    return texts.pick("管理员", "Admin");
}

QString GroupRoleBadge::text() const
{
    return labelOf(role_, appTextsOf(this));
}

// The text width plus padding on both sides: a label 30 px wide gives a pill of 30 + 2 * 8 = 46
// px.
int GroupRoleBadge::widthOf(const QString& label)
{
    return QFontMetrics(badgeFont()).horizontalAdvance(label) + 2 * kBadgePadding;
}

QSize GroupRoleBadge::sizeHint() const
{
    return QSize(widthOf(text()), kHeight);
}

int GroupRoleBadge::paint(QPainter& painter, int left, int centreY, const QString& label, const QColor& accent)
{
    const int width = widthOf(label);
    const QRectF pill(left, centreY - kHeight / 2.0, width, kHeight);
    // The painter may belong to a whole row, so pen, brush, font and hints are put back before
    // returning.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor tint = accent;
    tint.setAlphaF(0.12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    // A radius of half the height turns both ends into half circles.
    painter.drawRoundedRect(pill, kHeight / 2.0, kHeight / 2.0);
    painter.setPen(accent);
    painter.setFont(badgeFont());
    painter.drawText(pill, Qt::AlignCenter, label);
    painter.restore();
    return width;
}

void GroupRoleBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, 0, height() / 2, text(), themeColorsOf(this).primary);
}

// ---- GroupMemberRow -----------------------------------------------------------

GroupMemberRow::Trailing GroupMemberRow::trailing() const
{
    // Selection outranks busy: a row with onSelect shows its radio mark even while busy is set.
    if (onSelect)
        return Trailing::Radio;
    if (busy)
        return Trailing::Spinner;
    if (hasActions)
        return Trailing::More;
    return Trailing::None;
}

bool GroupMemberRow::tap() const
{
    if (onSelect) {
        onSelect();
        return true;
    }
    // onTap runs on a busy row too; the busy check below guards onMore alone.
    if (onTap) {
        onTap();
        return true;
    }
    if (hasActions && !busy && onMore) {
        onMore();
        return true;
    }
    return false;
}

bool GroupMemberRow::secondGesture() const
{
    if (onSelect || !hasActions || busy || !onMore)
        return false;
    onMore();
    return true;
}

QString GroupMemberRow::title(const AppLocalizations& texts) const
{
    const QString name =
        userDisplayName(member.user, texts.isChinese() ? TextLanguage::Chinese : TextLanguage::English);
    if (!isMe)
        return name;
    // The suffix is part of the string that gets elided, so a long name can lose it in a narrow
    // row.
    return name + QStringLiteral(" (") + texts.pick("你", "You") + QStringLiteral(")");
}

QString GroupMemberRow::statusLine(const AppLocalizations& texts) const
{
    // Deletion is tested first, so a deleted account that is still flagged online reads as
    // deleted; paint() leaves out the presence dot by the same rule.
    if (member.user->deleted)
        return texts.pick("该账号已注销", "This account has been deleted");
    if (member.user->online)
        return texts.pick("在线", "Online");
    return texts.pick("离线", "Offline");
}

QRect GroupMemberRow::trailingRect(const QRect& row)
{
    // QRect::right() is the last pixel inside the rectangle, hence the + 1. For a row spanning x
    // 16 to 383 the left edge is 383 - 16 - 36 + 1 = 332, so the control covers 332 to 367 and
    // leaves 16 px free.
    return QRect(row.right() - kSidePadding - kMoreSize + 1, row.top() + (row.height() - kMoreSize) / 2, kMoreSize,
                 kMoreSize);
}

void GroupMemberRow::paint(QPainter& painter, const QRect& row, const AppThemeColors& colors,
                           const AppLocalizations& texts, const QAbstractItemView* view, const QModelIndex& index,
                           double spinnerPhase) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const TextLanguage language = texts.isChinese() ? TextLanguage::Chinese : TextLanguage::English;
    const QRectF box(row.left() + kSidePadding, row.top() + (row.height() - kAvatarSize) / 2.0, kAvatarSize,
                     kAvatarSize);
    RowAvatar avatar;
    // The avatar takes its name from userProfileName, not from title(), so the "(You)" suffix
    // never reaches it.
    avatar.name = userProfileName(member.user, language);
    if (!member.user->avatarUrl.isEmpty())
        avatar.avatarUrl = member.user->avatarUrl;
    avatar.deleted = member.user->deleted;
    RowAvatarPainter::instance().paint(painter, box, avatar, view, index);
    if (member.user->online && !member.user->deleted) {
        const QRectF dot = UserAvatar::presenceDotRect(kAvatarSize).translated(box.topLeft());
        painter.setPen(QPen(colors.surface, 2));
        painter.setBrush(kPresenceGreen);
        painter.drawEllipse(dot);
    }

    const QRect trail = trailingRect(row);
    const Trailing kind = trailing();
    if (kind == Trailing::Radio) {
        // Insetting the 36 px control by 8 on each side gives a 20 px ring; the filled dot of a
        // selected row is inset by 4 more, to 12 px.
        const QRectF mark = QRectF(trail).adjusted(8, 8, -8, -8);
        painter.setPen(QPen(selected ? colors.primary : colors.line, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(mark);
        if (selected) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(colors.primary);
            painter.drawEllipse(mark.adjusted(4, 4, -4, -4));
        }
    } else if (kind == Trailing::Spinner) {
        const QRectF spin(trail.center().x() - kSpinnerSize / 2.0, trail.center().y() - kSpinnerSize / 2.0,
                          kSpinnerSize, kSpinnerSize);
        drawSpinnerArc(painter, spin, 2, colors.primary, spinnerPhase);
    } else if (kind == Trailing::More) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.secondaryText);
        const QPointF centre = QRectF(trail).center();
        // Three dots of radius 2, at 6 px above the centre, on it and 6 px below.
        for (int i = -1; i <= 1; ++i)
            painter.drawEllipse(QPointF(centre.x(), centre.y() + i * 6), 2, 2);
    }

    const int left = static_cast<int>(box.right()) + 12;
    int right = row.right() - kSidePadding;
    if (kind != Trailing::None)
        right = trail.left() - 8;
    const QString name = title(texts);
    const QFont nameFont = appFont(15, QFont::Bold);
    const QFontMetrics nameMetrics(nameFont);
    const bool showBadge = member.role != GroupRole::Member;
    const QString badge = showBadge ? GroupRoleBadge::labelOf(member.role, texts) : QString();
    // The extra 8 is the gap between name and pill. In a row spanning x 16 to 383 with a trailing
    // control, text runs from 88 to 324, which is 236 px; a 46 px pill leaves 236 - 54 = 182 for
    // the name.
    const int badgeWidth = showBadge ? GroupRoleBadge::widthOf(badge) + 8 : 0;
    // Clamped at zero, since a very narrow row would otherwise give a negative width.
    const int nameRoom = std::max(0, right - left - badgeWidth);
    const QString shownName = nameMetrics.elidedText(name, Qt::ElideRight, nameRoom);
    const int nameTop = row.top() + row.height() / 2 - nameMetrics.height();
    painter.setFont(nameFont);
    painter.setPen(colors.appBarText);
    painter.drawText(QRect(left, nameTop, nameRoom, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, shownName);
    if (showBadge) {
        // Placed after the shortened name as drawn, so the pill follows the text closely and still
        // fits when the name is elided.
        GroupRoleBadge::paint(painter, left + nameMetrics.horizontalAdvance(shownName) + 8,
                              nameTop + nameMetrics.height() / 2, badge, colors.primary);
    }
    const QFont lineFont = appFont(13);
    const QFontMetrics lineMetrics(lineFont);
    painter.setFont(lineFont);
    painter.setPen(colors.secondaryText);
    painter.drawText(QRect(left, row.top() + row.height() / 2 + 2, std::max(0, right - left), lineMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     lineMetrics.elidedText(statusLine(texts), Qt::ElideRight, std::max(0, right - left)));

    if (showDivider) {
        painter.setPen(QPen(colors.line, 1));
        // The half pixel centres the 1 px line on the row's last pixel line, which keeps it sharp
        // under antialiasing. It starts at the text, not under the avatar.
        painter.drawLine(QPointF(left, row.bottom() + 0.5), QPointF(row.right() - kSidePadding, row.bottom() + 0.5));
    }
    painter.restore();
}

}  // namespace quillo

/*
 * Draws the rows for people who can be picked or were already invited, and a wide action button
 * with an icon. Both rows share the avatar, the two text lines and the divider through the helpers
 * at the top, so their left columns line up. Each paint first works out the element on the right,
 * a circle or a pill, because its left edge limits how wide the texts may be. Texts are looked up
 * again whenever they are painted, while the avatar is set up once in the constructor.
 */
#include "lib/group_calls/views/group_call_person_rows.h"

#include "lib/app/app_localizations.h"
#include "lib/app/theme/app_theme.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/user_avatar.h"
#include "lib/calls/views/call_visuals.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace quillo {
namespace {

constexpr int kMargin = 16;
constexpr int kGap = 12;

// Creates the avatar as a child of the row, vertically centred. The user must not be null. An
// empty URL leaves the config's avatarUrl at its default.
UserAvatar* avatarFor(const UserSummary& user, bool presence, QWidget* parent)
{
    UserAvatarConfig config;
    config.name = userProfileName(user);
    if (!user->avatarUrl.isEmpty())
        config.avatarUrl = user->avatarUrl;
    config.size = CandidatePersonRow::kAvatarSize;
    config.showPresence = presence;
    config.online = user->online;
    config.deleted = user->deleted;
    auto* avatar = new UserAvatar(config, parent);
    // Without this the avatar would take the presses made on it, and the row's button would not
    // see them.
    avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    avatar->move(kMargin, (CandidatePersonRow::kHeight - CandidatePersonRow::kAvatarSize) / 2);
    return avatar;
}

// The name over the second line, left of `right`.
void paintTexts(QPainter& painter, const QWidget* row, const QString& name, const QString& detail, int right)
{
    const AppThemeColors& colors = themeColorsOf(row);
    const int left = kMargin + CandidatePersonRow::kAvatarSize + kGap;
    // In a very narrow row `right` can fall left of the text column; the width then stops at 0
    // instead of going negative.
    const int width = qMax(0, right - left);
    painter.setFont(appFont(15, QFont::Bold));
    painter.setPen(colors.appBarText);
    const QRect nameBox(left, 12, width, 22);
    // Eliding measures with the painter's current font, so setFont has to come before it, here and
    // for the second line.
    painter.drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(name, Qt::ElideRight, width));
    painter.setFont(appFont(12));
    painter.setPen(colors.secondaryText);
    const QRect detailBox(left, 34, width, 18);
    painter.drawText(detailBox, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(detail, Qt::ElideRight, width));
}

void paintDivider(QPainter& painter, const QWidget* row)
{
    // The line starts under the texts, not under the avatar, and takes the last pixel row inside
    // the widget.
    const int left = kMargin + CandidatePersonRow::kAvatarSize + kGap;
    painter.fillRect(QRect(left, row->height() - 1, row->width() - left, 1), themeColorsOf(row).line);
}

}  // namespace

CandidatePersonRow::CandidatePersonRow(UserSummary user, bool selected, bool disabled, bool divider, QWidget* parent)
    : QAbstractButton(parent), user_(std::move(user)), selected_(selected), divider_(divider)
{
    setObjectName(QStringLiteral("candidatePersonRow"));
    setFixedHeight(kHeight);
    // The button's text doubles as the name that paintEvent draws.
    setText(userDisplayName(user_));
    // A click is reported but toggles nothing by itself; the tick is drawn from selected_, not
    // from the button's checked state.
    setCheckable(false);
    avatar_ = avatarFor(user_, true, this);
    // A disabled button emits no clicks, so a disabled row cannot be picked.
    setEnabled(!disabled);
    setCursor(disabled ? Qt::ArrowCursor : Qt::PointingHandCursor);
    if (disabled) {
        // The effect applies to the whole widget with its children, so the avatar fades along with
        // the painted texts. The row takes ownership of it.
        auto* effect = new QGraphicsOpacityEffect(this);
        effect->setOpacity(kDisabledOpacity);
        setGraphicsEffect(effect);
    }
}

QString CandidatePersonRow::statusText() const
{
    const AppLocalizations texts = appTextsOf(this);
    return user_->online ? texts.pick("在线", "Online") : texts.pick("离线", "Offline");
}

qreal CandidatePersonRow::opacity() const
{
    return isEnabled() ? 1.0 : kDisabledOpacity;
}

QSize CandidatePersonRow::sizeHint() const
{
    return {360, kHeight};
}

void CandidatePersonRow::paintEvent(QPaintEvent*)
{
    const AppThemeColors& colors = themeColorsOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pressed background goes first, since everything after it is painted on top.
    if (isDown())
        painter.fillRect(rect(), colors.searchFill);
    // The circle's place is the same whether selected or not, so the name is cut at the same width
    // and does not shift when the selection changes.
    const QRectF circle(width() - kMargin - kCircleSize, (kHeight - kCircleSize) / 2.0, kCircleSize, kCircleSize);
    paintTexts(painter, this, text(), statusText(), int(circle.left()) - kGap);
    if (selected_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.primary);
        painter.drawEllipse(circle);
        QPen tick(colors.onPrimary, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(tick);
        painter.setBrush(Qt::NoBrush);
        QPainterPath path;
        // The tick's three points are offsets from the circle's edges and centre: down to the low
        // point, then up to the right. They are fixed pixels, so a change of kCircleSize needs
        // them adjusted too.
        path.moveTo(circle.left() + 6.5, circle.center().y());
        path.lineTo(circle.left() + 10.5, circle.center().y() + 4);
        path.lineTo(circle.right() - 6, circle.center().y() - 4.5);
        painter.drawPath(path);
    } else {
        painter.setPen(QPen(colors.line, 2));
        painter.setBrush(Qt::NoBrush);
        // A 2 pixel pen straddles its path, so pulling the path in by 1 puts the ring's outer edge
        // where the filled circle's edge would be.
        painter.drawEllipse(circle.adjusted(1, 1, -1, -1));
    }
    if (divider_)
        paintDivider(painter, this);
}

// Converts to the viewer's time zone and shows hours and minutes without the day: 14:05 local time
// gives "Invited at 14:05", or the time first in Chinese. An invalid time leaves that part empty.
QString invitedAtText(const QDateTime& invitedAt, bool chinese)
{
    const QString time = invitedAt.toLocalTime().toString(QStringLiteral("HH:mm"));
    return chinese ? time + QStringLiteral(" 已邀请") : QStringLiteral("Invited at ") + time;
}

InvitedPersonRow::InvitedPersonRow(UserSummary user, QDateTime invitedAt, bool divider, QWidget* parent)
    : QWidget(parent), user_(std::move(user)), invitedAt_(std::move(invitedAt)), divider_(divider)
{
    setObjectName(QStringLiteral("invitedPersonRow"));
    setFixedHeight(kHeight);
    // No presence is shown here, unlike in the candidate row. The row is the avatar's parent and
    // deletes it.
    avatarFor(user_, false, this);
}

QString InvitedPersonRow::invitedText() const
{
    return invitedAtText(invitedAt_, appTextsOf(this).isChinese());
}

QString InvitedPersonRow::callingText() const
{
    return appTextsOf(this).pick("拨打中…", "Calling…");
}

QSize InvitedPersonRow::sizeHint() const
{
    return {360, kHeight};
}

void InvitedPersonRow::paintEvent(QPaintEvent*)
{
    const AppThemeColors& colors = themeColorsOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont pillFont = appFont(12, QFont::DemiBold);
    const QString calling = callingText();
    const int textWidth = QFontMetrics(pillFont).horizontalAdvance(calling);
    // Left padding, icon, gap, text, right padding. A text 50 wide gives a pill of 88, and the
    // text starts at 10 + 14 + 4 = 28, the offset used when it is drawn below; change both
    // together.
    const int pillWidth = 10 + 14 + 4 + textWidth + 10;
    const QRectF pill(width() - kMargin - pillWidth, (kHeight - 26) / 2.0, pillWidth, 26);
    QColor fill = colors.primary;
    fill.setAlphaF(0.12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(pill, 13, 13);
    paintCallIcon(painter, QRectF(pill.left() + 10, pill.center().y() - 7, 14, 14), CallIcon::person, colors.primary);
    painter.setFont(pillFont);
    painter.setPen(colors.primary);
    painter.drawText(pill.adjusted(28, 0, -10, 0), Qt::AlignLeft | Qt::AlignVCenter, calling);
    // Comes after the pill because the texts must end kGap before its left edge. paintTexts sets
    // its own font and pen.
    paintTexts(painter, this, userDisplayName(user_), invitedText(), int(pill.left()) - kGap);
    if (divider_)
        paintDivider(painter, this);
}

GroupCallActionButton::GroupCallActionButton(int iconSize, int iconGap, QWidget* parent)
    : QPushButton(parent), iconSize_(iconSize), iconGap_(iconGap)
{
    setFixedHeight(54);
    setFont(appFont(16, QFont::Bold));
    setCursor(Qt::PointingHandCursor);
}

void GroupCallActionButton::paintEvent(QPaintEvent*)
{
    const AppThemeColors& colors = themeColorsOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = colors.primary;
    // Disabled wins over pressed. Just the background fades; icon and text keep their full colour.
    if (!isEnabled())
        fill.setAlphaF(0.4);
    else if (isDown())
        fill = fill.darker(115);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 16, 16);
    painter.setFont(font());
    const int textWidth = painter.fontMetrics().horizontalAdvance(text());
    // Icon, gap and text are centred as one group: in a width of 300 with icon 20, gap 8 and text
    // 100, it starts at (300 - 128) / 2 = 86 and the text at 114. The text is not elided, so a
    // label wider than the button is clipped at the edges.
    const int left = (width() - (iconSize_ + iconGap_ + textWidth)) / 2;
    paintIcon(painter, QRectF(left, (height() - iconSize_) / 2.0, iconSize_, iconSize_), colors.onPrimary);
    painter.setPen(colors.onPrimary);
    painter.drawText(QRect(left + iconSize_ + iconGap_, 0, textWidth + 2, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     text());
}

QLabel* groupCallPickerLabel(QWidget* parent, const QString& objectName, int pointSize, int weight)
{
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    // Keeps markup in a label's text from being interpreted.
    label->setTextFormat(Qt::PlainText);
    label->setFont(appFont(pointSize, weight));
    return label;
}

}  // namespace quillo

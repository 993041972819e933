/*
 * Draws pending join requests as rows on one rounded card, each with an avatar, two text lines and
 * two pill buttons. A row takes its Inputs at construction, sets the buttons' enabled state from
 * them once, and passes a click to onReview as true or false. Names, dates and colours are looked
 * up again on each paint. The buttons are placed in resizeEvent while the text area is worked out
 * in textRect from the same constants, so a change to one layout must be matched in the other.
 */
#include "lib/groups/views/group_join_request_row.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/user_avatar.h"
#include "lib/base/clock.h"

#include <QPainter>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include <chrono>

namespace quillo {
namespace {

constexpr int kSidePadding = 16;
constexpr int kIconSize = 14;
constexpr int kButtonGap = 8;

// Reads the app's clock instead of the system's, and converts to local time because detailText
// compares it with a local creation date.
QDateTime wallNow()
{
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::milliseconds>(appClock().wallNow());
    return QDateTime::fromMSecsSinceEpoch(sinceEpoch.count(), Qt::UTC).toLocalTime();
}

QColor dividerColor(const QWidget* widget)
{
    QColor line = themeColorsOf(widget).line;
    line.setAlphaF(isDarkTheme(widget) ? 0.6 : 0.7);
    return line;
}

}  // namespace

// ---- JoinRequestActionButton ------------------------------------------------

JoinRequestActionButton::JoinRequestActionButton(QString label, bool primary, QWidget* parent)
    : QAbstractButton(parent), primary_(primary)
{
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(kWidth, kHeight);
    setFocusPolicy(Qt::TabFocus);
}

// The order matters: the pill is filled at full painter opacity, and only then is the opacity
// lowered for the label. A disabled Approve also gets a translucent fill, while a disabled Reject
// keeps its solid one.
void JoinRequestActionButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppThemeColors& colors = themeColorsOf(this);
    QColor fill = brandAccentColor();
    if (!primary_)
        fill = isDarkTheme(this) ? colors.line : colors.searchFill;
    if (isDown())
        fill = fill.darker(110);
    if (!isEnabled() && primary_)
        fill.setAlphaF(0.55);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    // Insetting by half a pixel turns 56 × 32 into 55 × 31, so the corner radius is 15.5 and the
    // ends are full half circles.
    const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    painter.setOpacity(labelOpacity());
    painter.setPen(primary_ ? QColor(Qt::white) : colors.appBarText);
    // The label keeps the pill's fixed width: a wider word (a system font
    // broader than ours) steps down a pixel at a time instead of clipping.
    int pixelSize = kPixelSize;
    QFont font = appFont(pixelSize, QFont::Bold);
    // The label has 56 - 6 = 50 pixels. The size falls from 13 to 9 at the lowest, and a label
    // still too wide at 9 is drawn as it is.
    while (pixelSize > 9 && QFontMetrics(font).horizontalAdvance(text()) > width() - 6)
        font = appFont(--pixelSize, QFont::Bold);
    painter.setFont(font);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

// ---- GroupJoinRequestRow ----------------------------------------------------

GroupJoinRequestRow::GroupJoinRequestRow(Inputs inputs, QWidget* parent) : QWidget(parent), inputs_(std::move(inputs))
{
    setObjectName(QStringLiteral("groupJoinRequestRow"));
    setMinimumHeight(kHeight);
    const AppLocalizations texts = appTextsOf(this);
    const GroupJoinRequestUser& user = inputs_.request.user;
    UserAvatarConfig avatar;
    avatar.name = user.name();
    avatar.avatarUrl = user.avatarUrl;
    avatar.size = kAvatarSize;
    avatar.deleted = user.deletedAt.has_value();
    avatar_ = new UserAvatar(avatar, this);
    reject_ = new JoinRequestActionButton(texts.pick("拒绝", "Reject"), false, this);
    reject_->setObjectName(QStringLiteral("joinRequestReject"));
    reject_->setEnabled(!inputs_.reviewing);
    approve_ = new JoinRequestActionButton(texts.pick("同意", "Approve"), true, this);
    approve_->setObjectName(QStringLiteral("joinRequestApprove"));
    // A running review disables both buttons, but a locked row disables Approve alone, so the
    // request can still be rejected.
    approve_->setEnabled(!inputs_.reviewing && !inputs_.locked);
    connect(reject_, &QAbstractButton::clicked, this, [this] {
        if (inputs_.onReview)
            inputs_.onReview(false);
    });
    connect(approve_, &QAbstractButton::clicked, this, [this] {
        if (inputs_.onReview)
            inputs_.onReview(true);
    });
}

// The date is relative to the moment of the call, so the shown text moves on only when the row
// repaints.
QString GroupJoinRequestRow::detailText() const
{
    const AppLocalizations texts = appTextsOf(this);
    return texts.pick("邀请链接 · ", "Invite link · ") +
           formatShortRelativeDate(texts, inputs_.request.createdAt.toLocalTime(), wallNow());
}

QString GroupJoinRequestRow::linkIconPath() const
{
    return QStringLiteral(":/assets/icons/bug085_requests_link_%1.svg")
        .arg(isDarkTheme(this) ? QStringLiteral("dark") : QStringLiteral("light"));
}

QSize GroupJoinRequestRow::sizeHint() const
{
    return {360, kHeight};
}

// The space between avatar and buttons, with 12 pixels free on both sides. At width 360, left is
// 72 and right is 360 - 16 - 112 - 8 - 12 = 212, which leaves 140. At 220 or less the width is 0,
// never negative.
QRect GroupJoinRequestRow::textRect() const
{
    const int left = kSidePadding + kAvatarSize + 12;
    const int right = width() - kSidePadding - 2 * JoinRequestActionButton::kWidth - kButtonGap - 12;
    return QRect(left, 0, std::max(0, right - left), height());
}

void GroupJoinRequestRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    avatar_->move(kSidePadding, (height() - kAvatarSize) / 2);
    const int buttonTop = (height() - JoinRequestActionButton::kHeight) / 2;
    // Approve is placed first because Reject's position is derived from it: at width 360 they
    // start at 288 and 224.
    approve_->move(width() - kSidePadding - JoinRequestActionButton::kWidth, buttonTop);
    reject_->move(approve_->x() - kButtonGap - JoinRequestActionButton::kWidth, buttonTop);
}

void GroupJoinRequestRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppThemeColors& colors = themeColorsOf(this);
    const QRect text = textRect();
    const QFont nameFont = appFont(15, QFont::DemiBold);
    const QFont detailFont = appFont(13);
    const int nameHeight = QFontMetrics(nameFont).height();
    const int detailHeight = QFontMetrics(detailFont).height();
    // Centres both lines and their 4 pixel gap as one block. With line heights of 18 and 16, top
    // is (72 - 38) / 2 = 17 and the detail line starts at 39.
    const int top = (height() - nameHeight - 4 - detailHeight) / 2;
    painter.setFont(nameFont);
    painter.setPen(colors.appBarText);
    const QString name = QFontMetrics(nameFont).elidedText(nameText(), Qt::ElideRight, text.width());
    painter.drawText(QRect(text.left(), top, text.width(), nameHeight), Qt::AlignLeft | Qt::AlignVCenter, name);

    const int detailTop = top + nameHeight + 4;
    QSvgRenderer icon(linkIconPath());
    icon.render(&painter, QRectF(text.left(), detailTop + (detailHeight - kIconSize) / 2.0, kIconSize, kIconSize));
    painter.setFont(detailFont);
    painter.setPen(colors.secondaryText);
    const int detailLeft = text.left() + kIconSize + 4;
    // QRect::right() is left + width - 1, so a 360 wide row gives 211 - 90 = 121 pixels here. The
    // clamp covers rows too narrow for the icon.
    const int detailWidth = std::max(0, text.right() - detailLeft);
    const QString detail = QFontMetrics(detailFont).elidedText(detailText(), Qt::ElideRight, detailWidth);
    painter.drawText(QRect(detailLeft, detailTop, detailWidth, detailHeight), Qt::AlignLeft | Qt::AlignVCenter, detail);
}

// ---- GroupJoinRequestList ---------------------------------------------------

GroupJoinRequestList::GroupJoinRequestList(QList<GroupJoinRequestRow::Inputs> rows, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("groupJoinRequestList"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The list was passed by value, so moving the inputs out of it leaves the caller's list
    // intact.
    for (GroupJoinRequestRow::Inputs& inputs : rows) {
        auto* row = new GroupJoinRequestRow(std::move(inputs), this);
        // Kept in the same order as the layout, which the divider loop relies on.
        rows_ << row;
        column->addWidget(row);
    }
}

void GroupJoinRequestList::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(themeColorsOf(this).surface);
    painter.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
    const QColor divider = dividerColor(this);
    const int dividerLeft = kSidePadding + GroupJoinRequestRow::kAvatarSize + 12;
    // Stops before the last row, and does nothing for an empty or single-row list.
    for (int i = 0; i + 1 < rows_.size(); ++i) {
        // bottom() is the row's last pixel line, 71 for a first row 72 high, so the divider fills
        // 71.5 to 72. It starts at 72 across, in line with the names, and runs to the card's right
        // edge.
        const int y = rows_[i]->geometry().bottom();
        painter.fillRect(QRectF(dividerLeft, y + 0.5, width() - dividerLeft, 0.5), divider);
    }
}

}  // namespace quillo

/*
 * Builds a pill from three child widgets in a row and paints its rounded background behind them.
 * The constructor fills the children from the stored user, and the background colour is looked up
 * from the theme at each paint. A click on the close mark goes straight to the caller's callback
 * and changes nothing in the chip.
 */
#include "lib/contacts/views/selected_friend_chip.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/user_avatar.h"
#include "lib/contacts/user_profile_args.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace quillo {
namespace {

// The chip's close mark.
class ChipCloseButton : public QAbstractButton {
public:
    explicit ChipCloseButton(QWidget* parent) : QAbstractButton(parent)
    {
        setFixedSize(20, 20);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppThemeColors& colors = themeColorsOf(this);
        painter.setPen(QPen(colors.secondaryText, 1.6, Qt::SolidLine, Qt::RoundCap));
        // An inset of 6 on each side leaves a square from 6 to 14 for the cross; the rest of the
        // 20 by 20 button still takes clicks.
        const QRectF box = QRectF(rect()).adjusted(6, 6, -6, -6);
        painter.drawLine(box.topLeft(), box.bottomRight());
        painter.drawLine(box.topRight(), box.bottomLeft());
    }
};

}  // namespace

// The body reads user_, since the parameter `user` has been moved from. avatar_ starts null
// because its config has to be built from user_ first.
SelectedFriendChip::SelectedFriendChip(UserSummary user, std::function<void()> onRemove, QWidget* parent)
    : QWidget(parent), user_(std::move(user)), avatar_(nullptr), label_(new QLabel(this)),
      remove_(new ChipCloseButton(this))
{
    setObjectName(QStringLiteral("selectedFriendChip"));
    setFixedHeight(kHeight);
    UserAvatarConfig config;
    config.name = userProfileName(user_);
    // An empty address leaves config.avatarUrl at its default instead of setting it to an empty
    // string.
    if (!user_->avatarUrl.isEmpty())
        config.avatarUrl = user_->avatarUrl;
    config.size = kAvatarSize;
    config.deleted = user_->deleted;
    avatar_ = new UserAvatar(config, this);
    label_->setObjectName(QStringLiteral("selectedFriendChipLabel"));
    // Names are shown as typed, so markup in one is not rendered.
    label_->setTextFormat(Qt::PlainText);
    label_->setFont(appFont(14, QFont::Bold));
    label_->setText(selectedFriendChipLabel(user_));
    remove_->setObjectName(QStringLiteral("selectedFriendChipRemove"));
    remove_->setAccessibleName(appTextsOf(this).pick("移除", "Remove"));
    // onRemove may be empty, and a click then does nothing.
    connect(remove_, &QAbstractButton::clicked, this, [onRemove = std::move(onRemove)] {
        if (onRemove)
            onRemove();
    });
    auto* layout = new QHBoxLayout(this);
    // 4 above, 26 of avatar and 4 below make up the fixed height of 34; change these together.
    layout->setContentsMargins(4, 4, 6, 4);
    layout->setSpacing(6);
    layout->addWidget(avatar_);
    layout->addWidget(label_);
    layout->addWidget(remove_);
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, themeColorsOf(this).appBarText);
    label_->setPalette(palette);
}

QString SelectedFriendChip::label() const
{
    return label_->text();
}

void SelectedFriendChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath pill;
    // Half the height as radius, 17 at 34 high, turns both ends into half circles.
    pill.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    painter.fillPath(pill, themeColorsOf(this).searchFill);
}

}  // namespace quillo

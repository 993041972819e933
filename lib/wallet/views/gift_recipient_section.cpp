/*
 * Shows a titled list of possible gift recipients and reports the one that is tapped. The section
 * builds one row button per target, in the given order, and ties each click to the caller's
 * callback. A row paints its own pressed background and name, while its avatar is a child widget
 * placed on top.
 */
#include "lib/wallet/views/gift_recipient_section.h"

#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/user_avatar.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace quillo {

namespace {

constexpr int kMargin = 16;

}  // namespace

GiftRecipientRow::GiftRecipientRow(GiftTarget target, QWidget* parent)
    : QAbstractButton(parent), target_(std::move(target))
{
    setObjectName(QStringLiteral("giftRecipientRow"));
    setFixedHeight(kHeight);
    setCursor(Qt::PointingHandCursor);
    setFont(appFont(15, QFont::DemiBold));
    setText(target_.displayName);
    UserAvatarConfig config;
    config.name = target_.displayName;
    config.avatarUrl = target_.avatarUrl;
    config.size = kAvatarSize;
    auto* avatar = new UserAvatar(config, this);
    avatar->setObjectName(QStringLiteral("giftRecipientAvatar"));
    // Lets presses on the avatar fall through to the row, so the whole row acts as one button.
    avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    avatar->move(kMargin, (kHeight - kAvatarSize) / 2);
}

QSize GiftRecipientRow::sizeHint() const
{
    return {320, kHeight};
}

// QAbstractButton leaves painting to its subclasses, so the pressed state must be drawn here,
// before the text that lies on it.
void GiftRecipientRow::paintEvent(QPaintEvent*)
{
    const AppThemeColors& colors = themeColorsOf(this);
    QPainter painter(this);
    if (isDown())
        painter.fillRect(rect(), colors.searchFill);
    painter.setPen(colors.appBarText);
    painter.setFont(font());
    // The text starts 12 after the avatar and stops one margin before the right edge. The font has
    // to be set before the metrics are read, or a long name would be shortened for the wrong
    // width.
    const QRect textBox = rect().adjusted(kMargin + kAvatarSize + 12, 0, -kMargin, 0);
    const QString shown = painter.fontMetrics().elidedText(text(), Qt::ElideRight, textBox.width());
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, shown);
}

// An empty target list leaves just the title.
GiftRecipientSection::GiftRecipientSection(const QString& objectName, const QString& title,
                                           const QList<GiftTarget>& targets,
                                           std::function<void(const GiftTarget&)> onChosen, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(objectName);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(0);
    title_ = new QLabel(title, this);
    title_->setObjectName(QStringLiteral("giftRecipientSectionTitle"));
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(appFont(12));
    title_->setContentsMargins(kMargin, 4, kMargin, 4);
    setThemedStyleSheet(title_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("QLabel { color: %1; }").arg(themed.secondaryText.name());
    });
    column->addWidget(title_);
    for (const GiftTarget& target : targets) {
        auto* row = new GiftRecipientRow(target, this);
        // Callback and target are captured by copy, so a click works even after the caller's list
        // is gone. With an empty callback the click does nothing.
        connect(row, &QAbstractButton::clicked, this, [onChosen, target] {
            if (onChosen)
                onChosen(target);
        });
        rows_.append(row);
        column->addWidget(row);
    }
}

}  // namespace quillo

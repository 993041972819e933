/*
 * Lays out a centred column with sender, greeting and, for a packet the user has a claim in, the
 * gold amount and a button that calls the given callback. That button is the flat text button also
 * defined here, which paints its own text and chevron and computes its size from the same
 * measures. The theme's colours are applied by restyle(), at construction and again, queued, after
 * each palette change; the gold parts keep the colour they were built with.
 */
#include "lib/wallet/views/red_packet_detail_card.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/tile_avatar.h"
#include "lib/wallet/views/red_packet_texts.h"
#include "lib/wallet/views/wallet_symbols.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace quillo {
namespace {

const QColor kGold(0xD9, 0x8E, 0x04);
constexpr int kChevron = 14;

void setTextColor(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

}  // namespace

// Tab focus makes the button reachable by keyboard while a click leaves the focus where it was.
ChevronTextButton::ChevronTextButton(const QString& text, const QColor& color, int pixelSize, QWidget* parent)
    : QAbstractButton(parent), color_(color)
{
    setText(text);
    setFont(appFont(pixelSize, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

// A repaint is enough, since the size hint does not depend on the colour.
void ChevronTextButton::setColor(const QColor& color)
{
    color_ = color;
    update();
}

// Has to agree with paintEvent(): text, a gap of 2, then the 14 px chevron. A text 80 px wide asks
// for 96 px. The 8 px added to the height is spare room around the taller of text and chevron.
QSize ChevronTextButton::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(text()) + 2 + kChevron, std::max(fontMetrics().height(), kChevron) + 8};
}

void ChevronTextButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QColor color = color_;
    // The pressed look scales the colour's own alpha, so a translucent colour stays in proportion:
    // 0.9 becomes 0.54.
    if (isDown())
        color.setAlphaF(color.alphaF() * 0.6);
    painter.setPen(color);
    painter.setFont(font());
    const int textWidth = fontMetrics().horizontalAdvance(text());
    // Centres text and chevron as one group. At 120 px wide with a text of 80, left is (120 - 80 -
    // 2 - 14) / 2 = 12 and the chevron starts at 94.
    const int left = (width() - textWidth - 2 - kChevron) / 2;
    // The extra pixel of width is slack against clipping the last glyph through rounding.
    painter.drawText(QRect(left, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    drawWalletSymbol(painter, QRectF(left + textWidth + 2, (height() - kChevron) / 2.0, kChevron, kChevron),
                     WalletSymbol::chevronRight, color);
}

RedPacketDetailCard::RedPacketDetailCard(const RedPacket& redPacket, std::optional<QString> senderAvatarUrl,
                                         std::function<void()> onViewWallet, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("redPacketDetailCard"));
    const AppLocalizations texts = appTextsOf(this);
    const QString name = redPacket.sender ? redPacket.sender->displayName : redPacketSomeone(texts);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(10);

    auto* titleRow = new QHBoxLayout();
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(8);
    // This stretch and the equal one after the title keep avatar and title together in the middle.
    titleRow->addStretch(1);
    avatar_ = new TileAvatar(name, senderAvatarUrl, kAvatarSize, this);
    avatar_->setObjectName(QStringLiteral("redPacketDetailAvatar"));
    titleRow->addWidget(avatar_);
    title_ = new ElidedLabel(QStringLiteral("redPacketDetailTitle"), this);
    title_->setFont(appFont(17, QFont::DemiBold));
    title_->setFullText(texts.isChinese() ? name + QStringLiteral("的红包") : name + QStringLiteral("'s red packet"));
    titleRow->addWidget(title_, 0);
    titleRow->addStretch(1);
    column->addLayout(titleRow);

    greeting_ = newPlainLabel(QStringLiteral("redPacketDetailGreeting"), this);
    greeting_->setFont(appFont(14));
    greeting_->setWordWrap(true);
    greeting_->setAlignment(Qt::AlignCenter);
    greeting_->setText(redPacketGreetingText(texts, redPacket.greeting));
    column->addWidget(greeting_);

    // Without a claim of the user's own, neither widget is created and both pointers stay null.
    if (redPacket.myClaim) {
        column->addSpacing(8);
        amount_ = newPlainLabel(QStringLiteral("redPacketDetailAmount"), this);
        // Digits of one width keep a changing amount from shifting sideways.
        QFont digits = appFont(40, QFont::Bold);
        digits.setStyleHint(QFont::Monospace, QFont::PreferDefault);
        amount_->setFont(digits);
        amount_->setAlignment(Qt::AlignCenter);
        amount_->setText(redPacketPointsText(texts, redPacket.myClaim->amount));
        setTextColor(amount_, kGold);
        column->addWidget(amount_);
        viewWallet_ = new ChevronTextButton(texts.pick("已存入我的积分", "Saved to my points"), kGold, 13, this);
        viewWallet_->setObjectName(QStringLiteral("redPacketDetailViewWallet"));
        column->addWidget(viewWallet_, 0, Qt::AlignHCenter);
        // The callback is copied into the connection, so it lives as long as that does. The check
        // matters because calling an empty std::function throws.
        connect(viewWallet_, &QAbstractButton::clicked, this, [onViewWallet] {
            if (onViewWallet)
                onViewWallet();
        });
    }
    restyle();
}

// Queued so that the labels are recoloured after the palette change has been handled, not in the
// middle of it.
void RedPacketDetailCard::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        QMetaObject::invokeMethod(this, &RedPacketDetailCard::restyle, Qt::QueuedConnection);
}

// Leaves the amount alone, which may be null and is always gold.
void RedPacketDetailCard::restyle()
{
    const AppThemeColors& colors = themeColorsOf(this);
    setTextColor(title_, colors.appBarText);
    setTextColor(greeting_, colors.secondaryText);
}

}  // namespace quillo

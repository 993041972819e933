/*
 * Builds one row of a claims list from child labels laid out once in the constructor, and paints
 * the optional divider itself. Texts and the award mark are fixed at construction; colours that
 * follow the theme are set in restyle(), which the constructor runs at its end and changeEvent()
 * queues again after a palette change. Gold parts are coloured once and stay out of restyle().
 */
#include "lib/wallet/views/red_packet_claim_row.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/tile_avatar.h"
#include "lib/wallet/views/red_packet_texts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace quillo {
namespace {

constexpr int kSide = 16;
const QColor kGold(0xD9, 0x8E, 0x04);

// Edits a copy of the label's own palette, so that its other colour roles keep their values.
void setTextColor(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// A ribbon under a round medal.
class BestLuckMark : public QWidget {
public:
    explicit BestLuckMark(QWidget* parent) : QWidget(parent) { setFixedSize(14, 14); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        drawBestLuckSymbol(painter, QRectF(rect()), kGold);
    }
};

}  // namespace

// Fits the mark into the largest centred square of the box, so a box that is not square does not
// stretch it. All points are fractions of the side: at 14 px the medal is 14 * 0.62 = 8.68 px
// wide. The painter's state is saved and restored, so the caller's pen, brush and hints survive.
void drawBestLuckSymbol(QPainter& painter, const QRectF& box, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(box.width(), box.height());
    const QRectF square(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    QPainterPath ribbon;
    ribbon.moveTo(square.left() + side * 0.3, square.top() + side * 0.55);
    ribbon.lineTo(square.left() + side * 0.18, square.bottom());
    ribbon.lineTo(square.left() + side * 0.38, square.bottom() - side * 0.1);
    ribbon.lineTo(square.left() + side * 0.5, square.bottom());
    ribbon.lineTo(square.left() + side * 0.62, square.bottom() - side * 0.1);
    ribbon.lineTo(square.left() + side * 0.82, square.bottom());
    ribbon.lineTo(square.left() + side * 0.7, square.top() + side * 0.55);
    ribbon.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color.lighter(115));
    painter.drawPath(ribbon);
    // The medal comes after the ribbon because they overlap: the ribbon starts at 55 % of the
    // height while the medal reaches down to 62 %.
    painter.setBrush(color);
    const qreal medal = side * 0.62;
    painter.drawEllipse(QRectF(square.center().x() - medal / 2, square.top(), medal, medal));
    painter.restore();
}

RedPacketClaimRow::RedPacketClaimRow(const RedPacketClaim& claim, bool isMine, std::optional<QString> avatarUrl,
                                     bool divider, QWidget* parent)
    : QWidget(parent), divider_(divider)
{
    setObjectName(QStringLiteral("redPacketClaimRow"));
    const AppLocalizations texts = appTextsOf(this);
    const QString name = claim.user ? claim.user->displayName : redPacketSomeone(texts);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kSide, 12, kSide, 12);
    row->setSpacing(12);
    avatar_ = new TileAvatar(name, avatarUrl, kAvatarSize, this);
    avatar_->setObjectName(QStringLiteral("redPacketClaimAvatar"));
    row->addWidget(avatar_, 0, Qt::AlignVCenter);

    auto* middle = new QVBoxLayout();
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(3);
    name_ = new ElidedLabel(QStringLiteral("redPacketClaimName"), this);
    name_->setFont(appFont(15, QFont::DemiBold));
    name_->setFullText(isMine ? name + texts.pick("（我）", " (You)") : name);
    time_ = newPlainLabel(QStringLiteral("redPacketClaimTime"), this);
    time_->setFont(appFont(12));
    // The hour depends on the machine's time zone: 10:05 UTC reads "18:05" at UTC+8.
    time_->setText(claim.createdAt.toLocalTime().toString(QStringLiteral("HH:mm")));
    middle->addWidget(name_);
    middle->addWidget(time_);
    // The stretch of 1 gives spare width to the name and time, so the right column stays at the
    // edge.
    row->addLayout(middle, 1);

    auto* right = new QVBoxLayout();
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(3);
    amount_ = newPlainLabel(QStringLiteral("redPacketClaimAmount"), this);
    amount_->setFont(appFont(15, QFont::DemiBold));
    amount_->setText(redPacketPointsText(texts, claim.amount));
    amount_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    right->addWidget(amount_, 0, Qt::AlignRight);
    // Both award pointers stay null for other claims, so code using them has to check first.
    if (claim.bestLuck) {
        bestLuck_ = new QWidget(this);
        bestLuck_->setObjectName(QStringLiteral("redPacketClaimBestLuck"));
        auto* luck = new QHBoxLayout(bestLuck_);
        luck->setContentsMargins(0, 0, 0, 0);
        luck->setSpacing(4);
        luck->addWidget(new BestLuckMark(bestLuck_));
        bestLuckText_ = newPlainLabel(QStringLiteral("redPacketClaimBestLuckText"), bestLuck_);
        bestLuckText_->setFont(appFont(12, QFont::Medium));
        bestLuckText_->setText(texts.pick("手气最佳", "Best luck"));
        setTextColor(bestLuckText_, kGold);
        luck->addWidget(bestLuckText_);
        right->addWidget(bestLuck_, 0, Qt::AlignRight);
    }
    row->addLayout(right);
    restyle();
}

void RedPacketClaimRow::paintEvent(QPaintEvent*)
{
    if (!divider_)
        return;
    QPainter painter(this);
    painter.setPen(QPen(themeColorsOf(this).line, 1));
    // The line starts under the name, past the avatar: 16 + 40 + 12 = 68. In a row 360 px wide it
    // runs from 68 to 344. The half pixel in y centres the 1 px pen on the bottom row of pixels.
    const int left = kSide + kAvatarSize + 12;
    painter.drawLine(QPointF(left, height() - 0.5), QPointF(width() - kSide, height() - 0.5));
}

// The recolouring is queued, so it runs from the event loop once this palette change has been
// delivered, and it is dropped if the row is destroyed before then.
void RedPacketClaimRow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        QMetaObject::invokeMethod(this, &RedPacketClaimRow::restyle, Qt::QueuedConnection);
}

void RedPacketClaimRow::restyle()
{
    const AppThemeColors& colors = themeColorsOf(this);
    setTextColor(name_, colors.appBarText);
    setTextColor(time_, colors.secondaryText);
    setTextColor(amount_, colors.appBarText);
}

}  // namespace quillo

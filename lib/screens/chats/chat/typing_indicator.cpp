/*
 * Draws a row with an avatar, a bubble holding three moving dots and a line of text. applyTexts()
 * is the one place that pushes the config, the language and the theme into the child widgets and
 * positions them; the constructor, setConfig(), the texts watcher and a palette change all go
 * through it. The dots aren't widgets: paintEvent() asks dotRect() for each position, which
 * combines bubbleRect() with the current wave value. Showing the row starts the wave and hiding it
 * stops it, and each value the wave reports triggers a repaint.
 */
#include "lib/screens/chats/chat/typing_indicator.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/user_avatar.h"
#include "lib/messages/views/painted_part.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>

#include <cmath>

namespace quillo {
namespace {

constexpr int kAvatarSize = 32;
constexpr int kGap = 8;
constexpr int kDot = 6;
constexpr int kDotSpace = 2;
constexpr int kBubblePadH = 10;
constexpr int kBubbleHeight = 30;
constexpr int kRowMarginH = 12;
constexpr int kRowMarginV = 4;

int bubbleWidth()
{
    // Each dot takes a cell of 6 + 2 * 2 = 10 px, so the bubble is 2 * 10 + 3 * 10 = 50 px wide.
    // dotRect() steps by the same cell and has to change with it.
    return 2 * kBubblePadH + 3 * (kDot + 2 * kDotSpace);
}

}  // namespace

double typingDotLift(double t, int dot)
{
    // fmod keeps the sign of its first argument, so a later dot goes negative early in the cycle
    // and is wrapped back into 0..1. For t = 0 and dot 1, -0.18 becomes 0.82.
    double shifted = std::fmod(t - 0.18 * dot, 1.0);
    if (shifted < 0)
        shifted += 1.0;
    const double p = shifted - 0.5;
    // A triangle wave: 0 at both ends of the cycle, 4 in the middle. A shifted value of 0.82 gives
    // p = 0.32 and a lift of 4 * (1 - 0.64) = 1.44 px.
    return 4.0 * (1.0 - 2.0 * std::abs(p));
}

QString typingText(const QString& name, bool chinese)
{
    return chinese ? name + QStringLiteral(" 正在输入...") : name + QStringLiteral(" is typing ...");
}

TypingIndicator::TypingIndicator(TypingIndicatorConfig config, std::shared_ptr<AnimationClock> clock, QWidget* parent)
    : QWidget(parent), config_(std::move(config)), clock_(std::move(clock))
{
    setObjectName(QStringLiteral("typingIndicator"));
    UserAvatarConfig avatar;
    avatar_ = new UserAvatar(avatar, this);
    avatar_->setObjectName(QStringLiteral("typingAvatar"));
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("typingText"));
    label_->setFont(appFont(12));
    new TextsWatcher(this, [this] { applyTexts(); });
    applyTexts();
}

TypingIndicator::~TypingIndicator() = default;

void TypingIndicator::setConfig(TypingIndicatorConfig config)
{
    config_ = std::move(config);
    applyTexts();
}

QString TypingIndicator::text() const
{
    return label_->text();
}

double TypingIndicator::waveValue() const
{
    return wave_ ? wave_->value() : 0.0;
}

bool TypingIndicator::isWaving() const
{
    return wave_ && wave_->isAnimating();
}

void TypingIndicator::applyTexts()
{
    UserAvatarConfig avatar;
    avatar.name = config_.typingName;
    avatar.avatarUrl = config_.typingAvatarUrl;
    avatar.size = kAvatarSize;
    avatar.deleted = config_.typingDeleted;
    avatar_->setConfig(avatar);
    label_->setText(typingText(config_.typingName, appTextsOf(this).isChinese()));
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, themeColorsOf(this).secondaryText);
    label_->setPalette(palette);
    // Avatar, bubble and text share this bottom edge: 40 - 4 = 36. The label's text has to be set
    // before this point, because its size hint decides the geometry below.
    const int bottom = sizeHint().height() - kRowMarginV;
    avatar_->setGeometry(kRowMarginH, bottom - kAvatarSize, kAvatarSize, kAvatarSize);
    const QRect bubble = bubbleRect();
    const QSize text = label_->sizeHint();
    // QRect::right() is the last column inside the rectangle, hence the + 1. The bubble spans 52
    // to 101, so the text starts at 110.
    label_->setGeometry(bubble.right() + 1 + kGap, bottom - text.height(), text.width(), text.height());
    update();
}

QRect TypingIndicator::bubbleRect() const
{
    const int bottom = sizeHint().height() - kRowMarginV;
    return QRect(kRowMarginH + kAvatarSize + kGap, bottom - kBubbleHeight, bubbleWidth(), kBubbleHeight);
}

QRectF TypingIndicator::dotRect(int dot) const
{
    const QRect bubble = bubbleRect();
    const double lift = typingDotLift(waveValue(), dot);
    const double x = bubble.left() + kBubblePadH + dot * (kDot + 2 * kDotSpace) + kDotSpace;
    // The integer centre of the bubble is 20, so a resting dot has its top at 20 and a fully
    // lifted one at 16. The final + 2 centres that 4 px of travel on the bubble's middle.
    const double y = bubble.center().y() + 1 - kDot / 2.0 - lift + 2;
    return QRectF(x, y, kDot, kDot);
}

QSize TypingIndicator::sizeHint() const
{
    return QSize(kRowMarginH + kAvatarSize + kGap + bubbleWidth() + kGap + label_->sizeHint().width() + kRowMarginH,
                 kAvatarSize + 2 * kRowMarginV);
}

void TypingIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppThemeColors& colors = themeColorsOf(this);
    const QRect bubble = bubbleRect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.raisedSurface);
    painter.drawRoundedRect(bubble, 15, 15);
    painter.setBrush(colors.secondaryText);
    for (int dot = 0; dot < 3; ++dot)
        painter.drawEllipse(dotRect(dot));
}

void TypingIndicator::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Created when first shown; under reduced motion the dots stand still.
    if (!wave_) {
        wave_ = std::make_unique<AnimationController>(kWaveMs, clock_);
        connect(wave_.get(), &AnimationController::valueChanged, this, [this] { update(); });
    }
    if (!prefersReducedMotion())
        wave_->start(AnimationController::Mode::Repeat);
}

void TypingIndicator::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (wave_)
        wave_->stop();
}

void TypingIndicator::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyTexts();
}

}  // namespace quillo

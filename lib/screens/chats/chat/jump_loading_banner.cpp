/*
 * Shows a small pill with a spinner, a label and a cancel button while a jump to a message is
 * loading. The configuration sets the tween's target, and each tween value goes through place,
 * which alone turns it into position, opacity and visibility. Taps follow the configuration rather
 * than the tween, so a banner that is fading out already lets them through.
 */
#include "lib/screens/chats/chat/jump_loading_banner.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/screens/chats/chat/chat_symbols.h"
#include "lib/screens/chats/chat/visibility_tween.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include <cmath>

namespace quillo {
namespace {

constexpr int kShadow = 6;

// A raised rounded pill: a few soft rings under it stand for the shadow.
void paintRaisedPill(QPainter& painter, const QRectF& pill, qreal radius, const QColor& fill)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Drawn from the largest ring inwards, so the faint layers add up and the shade is darkest
    // next to the pill. Ring 6 reaches 3 pixels out at the sides, 2 above and 6 below, which fits
    // the margins that Pill leaves around itself.
    for (int ring = kShadow; ring > 0; --ring) {
        QColor shade(0, 0, 0, 6);
        painter.setBrush(shade);
        painter.drawRoundedRect(pill.adjusted(-ring / 2.0, -ring / 3.0, ring / 2.0, ring), radius + ring / 2.0,
                                radius + ring / 2.0);
    }
    painter.setBrush(fill);
    painter.drawRoundedRect(pill, radius, radius);
}

}  // namespace

class JumpLoadingBanner::Pill : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The pill is inset by 6 at the sides and bottom and by 3 at the top. Those strips belong
        // to the widget so that the shadow isn't clipped.
        const QRectF pill = QRectF(rect()).adjusted(kShadow, kShadow / 2.0, -kShadow, -kShadow);
        paintRaisedPill(painter, pill, 20, themeColorsOf(this).raisedSurface);
    }
};

JumpLoadingBanner::JumpLoadingBanner(JumpLoadingBannerConfig config, std::shared_ptr<AnimationClock> clock,
                                     QWidget* parent)
    : QWidget(parent), config_(std::move(config))
{
    setObjectName(QStringLiteral("jumpLoadingBanner"));
    setAttribute(Qt::WA_TranslucentBackground);
    pill_ = new Pill(this);
    pill_->setObjectName(QStringLiteral("jumpLoadingPill"));
    auto* row = new QHBoxLayout(pill_);
    // Each margin is the shadow strip plus the inner padding, so the content sits 16 pixels inside
    // the pill's left edge and 6 from the others.
    row->setContentsMargins(kShadow + 16, kShadow / 2 + 6, kShadow + 6, kShadow + 6);
    row->setSpacing(0);
    spinner_ = new ActivitySpinner(16, 2, pill_);
    label_ = new QLabel(pill_);
    label_->setFont(appFont(13));
    cancel_ = new ChatSymbolButton(ChatSymbol::Close, 18, pill_);
    cancel_->setObjectName(QStringLiteral("jumpLoadingCancel"));
    cancel_->setMinimumTapSize(QSize(32, 32));
    row->addWidget(spinner_);
    row->addSpacing(10);
    row->addWidget(label_);
    row->addSpacing(4);
    row->addWidget(cancel_);
    connect(cancel_, &QAbstractButton::clicked, this, [this] {
        // A click is passed on just while a jump is loading, and the current configuration is read
        // at click time, so a replaced callback takes effect.
        if (config_.jumpLoading && config_.onCancelJump)
            config_.onCancelJump();
    });

    // The effect and the tween must both exist before applyTexts runs, because it calls place,
    // which uses them without a check.
    auto* effect = new QGraphicsOpacityEffect(pill_);
    pill_->setGraphicsEffect(effect);
    tween_ = new VisibilityTween(kDurationMs, config_.jumpLoading, std::move(clock), this);
    connect(tween_, &VisibilityTween::valueChanged, this, [this] { place(); });
    new TextsWatcher(this, [this] { applyTexts(); });
    applyTexts();
    // The tween already starts at the configured state; this call brings the mouse handling and
    // the cancel button into line with it.
    setConfig(config_);
}

JumpLoadingBanner::~JumpLoadingBanner() = default;

void JumpLoadingBanner::setConfig(JumpLoadingBannerConfig config)
{
    config_ = std::move(config);
    // Hidden, it never catches a tap meant for the list under it.
    setAttribute(Qt::WA_TransparentForMouseEvents, !config_.jumpLoading);
    pill_->setAttribute(Qt::WA_TransparentForMouseEvents, !config_.jumpLoading);
    // Disabled as well as transparent to the mouse, so the keyboard can't trigger it during the
    // fade either.
    cancel_->setEnabled(config_.jumpLoading);
    tween_->setTarget(config_.jumpLoading);
    place();
}

double JumpLoadingBanner::shownAmount() const
{
    return tween_->value();
}

void JumpLoadingBanner::applyTexts()
{
    const AppLocalizations texts = appTextsOf(this);
    label_->setText(texts.pick("正在加载消息…", "Loading message…"));
    cancel_->setToolTip(texts.pick("取消", "Cancel"));
    cancel_->setAccessibleName(cancel_->toolTip());
    pill_->adjustSize();
    // Another language can change the pill's width, so it is centred again.
    place();
}

QSize JumpLoadingBanner::sizeHint() const
{
    return QSize(pill_->sizeHint().width(), pill_->sizeHint().height());
}

void JumpLoadingBanner::resizeEvent(QResizeEvent*)
{
    place();
}

void JumpLoadingBanner::place()
{
    const double shown = tween_->value();
    const QSize size = pill_->sizeHint();
    // The pill slides down into place as it appears. With a height of 40 it sits 6 pixels above
    // centre at 0, 3 at 0.5, and exactly at the centre at 1.
    const int lift = static_cast<int>(std::lround((1.0 - shown) * 0.15 * size.height()));
    pill_->setGeometry((width() - size.width()) / 2, (height() - size.height()) / 2 - lift, size.width(),
                       size.height());
    // The cast relies on the opacity effect set in the constructor; giving the pill another kind
    // of effect would break it.
    static_cast<QGraphicsOpacityEffect*>(pill_->graphicsEffect())->setOpacity(shown);
    // Hidden only when the tween reaches 0, so that the fade-out can be seen to its end.
    pill_->setVisible(shown > 0.0);
}

}  // namespace quillo

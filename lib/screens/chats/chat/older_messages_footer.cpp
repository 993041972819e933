/*
 * Builds the footer row for the state of a chat's history: a hint, a spinner, an end note, or an
 * error with a Retry button. A change of state or theme replaces the whole content_ widget, so
 * rebuild() is the one place that decides what shows. Where a fade is possible, setConfig() first
 * keeps a picture of the old content, which paintEvent() draws under the new. One animation value
 * drives both, the picture fading as the content appears.
 */
#include "lib/screens/chats/chat/older_messages_footer.h"

#include "lib/app/error_messages.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/messages/views/painted_part.h"
#include "lib/screens/chats/chat/chat_symbols.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace quillo {
namespace {

using State = OlderMessagesPager::State;

class SymbolView : public QWidget {
public:
    SymbolView(ChatSymbol symbol, int size, QColor color, QWidget* parent)
        : QWidget(parent), symbol_(symbol), color_(color)
    {
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        drawChatSymbol(painter, symbol_, QRectF(rect()), color_);
    }

private:
    ChatSymbol symbol_;
    QColor color_;
};

}  // namespace

// Takes a snapshot: the footer keeps no link to the pager, so a later change there shows only
// after another config reaches setConfig().
OlderMessagesFooterConfig olderMessagesFooterConfigOf(const OlderMessagesPager& pager, std::function<void()> onRetry,
                                                      bool hideIdleHint)
{
    OlderMessagesFooterConfig config;
    config.historyState = pager.state();
    config.historyError = pager.lastError();
    config.onRetry = std::move(onRetry);
    config.hideIdleHint = hideIdleHint;
    return config;
}

QString olderMessagesErrorText(const std::optional<ApiError>& error, const AppLocalizations& texts)
{
    const QString fallback = texts.pick("无法加载消息", "Could not load messages");
    return errorMessageOf(error, fallback).value_or(fallback);
}

OlderMessagesFooter::OlderMessagesFooter(OlderMessagesFooterConfig config, std::shared_ptr<AnimationClock> clock,
                                         QWidget* parent)
    : QWidget(parent), config_(std::move(config)), clock_(std::move(clock))
{
    setObjectName(QStringLiteral("olderMessagesFooter"));
    new TextsWatcher(this, [this] { rebuild(); });
    rebuild();
}

OlderMessagesFooter::~OlderMessagesFooter() = default;

void OlderMessagesFooter::setConfig(OlderMessagesFooterConfig config)
{
    const bool sameContent = config.historyState == config_.historyState &&
                             config.hideIdleHint == config_.hideIdleHint && config.historyError == config_.historyError;
    // Stored even when the content is the same, since onRetry may differ; the button reads it from
    // config_ at the click, so no rebuild is needed.
    config_ = std::move(config);
    if (sameContent)
        return;
    // The picture has to be taken before rebuild() deletes the old content. A footer that is
    // hidden, has no width or shows nothing yet changes at once, as it does under reduced motion.
    if (content_ && isVisible() && !prefersReducedMotion() && width() > 0) {
        // The old content fades out while the new one fades in.
        outgoing_ = content_->grab();
        if (!fade_) {
            // Made at the first fade and reused. The handler looks content_ up at each step, so it
            // reaches whichever widget the latest rebuild() made.
            fade_ = std::make_unique<AnimationController>(kFadeMs, clock_);
            connect(fade_.get(), &AnimationController::valueChanged, this, [this](double v) {
                if (content_)
                    static_cast<QGraphicsOpacityEffect*>(content_->graphicsEffect())->setOpacity(v);
                if (v >= 1.0)
                    outgoing_ = QPixmap();
                update();
            });
        }
        fade_->reset();
        rebuild();
        static_cast<QGraphicsOpacityEffect*>(content_->graphicsEffect())->setOpacity(0.0);
        fade_->start(AnimationController::Mode::Once);
        return;
    }
    // A picture left from an interrupted fade would otherwise still be painted under the new
    // content.
    outgoing_ = QPixmap();
    rebuild();
}

bool OlderMessagesFooter::isEmpty() const
{
    return config_.historyState == State::Idle && config_.hideIdleHint;
}

bool OlderMessagesFooter::isCrossFading() const
{
    return fade_ && fade_->isAnimating();
}

QString OlderMessagesFooter::shownText() const
{
    return text_ ? text_->text() : QString();
}

void OlderMessagesFooter::rebuild()
{
    // Takes the label, button and spinner with it as children. content_ is a QPointer and clears
    // itself, but text_ and retry_ are plain pointers and would dangle.
    delete content_.data();
    text_ = nullptr;
    retry_ = nullptr;
    updateGeometry();
    if (isEmpty()) {
        setAccessibleName(QString());
        update();
        return;
    }
    const AppLocalizations texts = appTextsOf(this);
    const AppThemeColors& colors = themeColorsOf(this);
    content_ = new QWidget(this);
    // The fade casts this effect without a check, so each content widget needs one.
    content_->setGraphicsEffect(new QGraphicsOpacityEffect(content_));
    auto* row = new QHBoxLayout(content_);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(0);
    row->addStretch();
    text_ = new QLabel(content_);
    text_->setObjectName(QStringLiteral("olderMessagesFooterText"));
    text_->setFont(appFont(12));
    QPalette palette = text_->palette();
    palette.setColor(QPalette::WindowText, colors.secondaryText);
    text_->setPalette(palette);
    switch (config_.historyState) {
    case State::Idle: text_->setText(texts.pick("上拉加载更多", "Pull up to load more")); break;
    case State::Loading: {
        auto* spinner = new ActivitySpinner(16, 2, content_);
        spinner->setColor(colors.primary);
        row->addWidget(spinner);
        row->addSpacing(8);
        text_->setText(texts.pick("正在加载 10 条更早的消息…", "Loading 10 older messages…"));
        break;
    }
    case State::NoMore: text_->setText(texts.pick("已加载全部消息", "All messages loaded")); break;
    case State::Error: {
        row->addWidget(new SymbolView(ChatSymbol::Warning, 16, colors.error, content_));
        row->addSpacing(4);
        text_->setText(olderMessagesErrorText(config_.historyError, texts));
        // The error text gives way to the Retry button.
        text_->setMinimumWidth(0);
        // Ignored lets the label shrink below its text, and the maximum width stops it growing
        // past it: a text 150 pixels wide gets at most 150, which keeps Retry beside it. The hint
        // is read after font and text are set.
        text_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        text_->setMaximumWidth(text_->sizeHint().width());
        break;
    }
    }
    row->addWidget(text_, config_.historyState == State::Error ? 1 : 0, Qt::AlignVCenter);
    if (config_.historyState == State::Error) {
        retry_ = new QPushButton(texts.pick("重试", "Retry"), content_);
        retry_->setObjectName(QStringLiteral("olderMessagesRetry"));
        retry_->setFlat(true);
        retry_->setCursor(Qt::PointingHandCursor);
        retry_->setFont(appFont(12, QFont::DemiBold));
        retry_->setStyleSheet(QStringLiteral("QPushButton { color: #177EFE; border: none; padding: 0px 8px; }"));
        connect(retry_, &QPushButton::clicked, this, [this] {
            if (config_.onRetry)
                config_.onRetry();
        });
        row->addWidget(retry_, 0, Qt::AlignVCenter);
    }
    row->addStretch();
    setAccessibleName(config_.historyState == State::Loading
                          ? texts.pick("正在加载更早的消息", "Loading older messages")
                          : text_->text());
    // The footer has no layout of its own, so the content is sized here and in resizeEvent(); a
    // child made after its parent is shown stays hidden until show().
    content_->setGeometry(rect());
    content_->show();
    update();
}

QSize OlderMessagesFooter::sizeHint() const
{
    return isEmpty() ? QSize(0, 0) : QSize(240, kHeight);
}

QSize OlderMessagesFooter::minimumSizeHint() const
{
    return sizeHint();
}

void OlderMessagesFooter::resizeEvent(QResizeEvent*)
{
    if (content_)
        content_->setGeometry(rect());
}

void OlderMessagesFooter::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Rebuilt on the next turn: a theme change walks every widget, and the
    // walk must not meet deleted ones.
    if (event->type() == QEvent::PaletteChange && !rebuildQueued_) {
        // Several palette changes before the queued call runs lead to one rebuild. With the footer
        // as context, the call is dropped if the footer is destroyed first.
        rebuildQueued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                rebuildQueued_ = false;
                rebuild();
            },
            Qt::QueuedConnection);
    }
}

void OlderMessagesFooter::paintEvent(QPaintEvent*)
{
    if (outgoing_.isNull() || !fade_)
        return;
    QPainter painter(this);
    // At a value of 0.25 the old picture is drawn at 0.75 while the content's effect stands at
    // 0.25.
    painter.setOpacity(1.0 - fade_->value());
    painter.drawPixmap(0, 0, outgoing_);
}

}  // namespace quillo

/*
 * Provides the pieces of the voice call page: avatar with name, status and badge, a top bar with a
 * quality label, and a row of three buttons. voiceCallStatusLine() and callQualityLook() turn call
 * state into text, icon and tone, and the widgets draw the result. State arrives in two ways.
 * VoiceCallScreen gets a whole new value through setArgs(), while the top bar and the controls
 * follow a VoiceCall and read it again whenever it signals a change. They hold the call only
 * weakly, so following does not keep it alive.
 */
#include "lib/calls/views/voice_call_layout.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/detached_task.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace quillo {
namespace {

// The theme colours are ignored, so these labels stay white in every theme.
QString whiteLabelSheet(const AppThemeColors&)
{
    return QStringLiteral("color: #FFFFFF; background: transparent; border: none;");
}

QLabel* whiteLabel(QWidget* parent, QFont font)
{
    auto* label = new QLabel(parent);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter);
    setThemedStyleSheet(label, &whiteLabelSheet);
    return label;
}

// A round 40 px button whose 20 px arrow is centred by its 10 px offset. The video layout reserves
// the same 40 px beside the name, so a new size must be carried over to VideoCallScreen::place().
class MinimizeButton : public QAbstractButton {
public:
    explicit MinimizeButton(QWidget* parent) : QAbstractButton(parent)
    {
        setFixedSize(40, 40);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 38));
        painter.drawEllipse(rect());
        paintCallIcon(painter, QRectF(10, 10, 20, 20), CallIcon::arrowDown, Qt::white);
    }
};

// Takes the shared pointer by value on purpose: the copy lives in the coroutine and keeps the call
// alive until toggleMute() has finished. A reference could dangle once the coroutine is suspended.
QCoro::Task<void> toggleMuteOf(std::shared_ptr<VoiceCall> call, bool muted)
{
    co_await call->toggleMute(muted);
}

}  // namespace

// White shares the return after the switch, which also answers for a value outside the enum.
QColor callToneColor(CallTone tone)
{
    switch (tone) {
    case CallTone::green: return kCallGreen;
    case CallTone::amber: return kCallAmber;
    case CallTone::red: return kCallRed;
    case CallTone::white: break;
    }
    return Qt::white;
}

// The first match wins: over, audio failure, connecting, poor signal, reconnecting, ongoing, and
// last the wait for an answer. Example: an ongoing call with poor quality keeps its running
// duration and gets an amber badge, but while reconnecting the duration gives way to
// "Reconnecting…".
VoiceCallStatusLine voiceCallStatusLine(const VoiceCallScreenArgs& args, const AppLocalizations& texts)
{
    const QString calling = texts.pick("拨打中…", "Calling…");
    if (args.over)
        return {args.endReasonLine.value_or(texts.pick("通话已结束", "Call Ended")), std::nullopt};
    if (args.audioUnavailable) {
        const QString text = texts.pick("无法连接语音", "Couldn't connect audio");
        return {text, CallBadge{CallIcon::warning, text, CallTone::red}};
    }
    // Counts only until the call is ongoing. As it comes before the quality checks, a poor signal
    // is not mentioned during connecting.
    if (!args.ongoing && args.connecting)
        return {texts.pick("连接中…", "Connecting…"), std::nullopt};
    if (args.quality == CallConnectionQuality::poor)
        return {args.ongoing ? args.durationText : calling,
                CallBadge{CallIcon::signalOneBar,
                          texts.pick("网络较差 — 声音可能中断", "Poor signal — audio may cut out"), CallTone::amber}};
    // Both states read the same here, while callQualityLook() tells them apart in the top bar.
    if (args.quality == CallConnectionQuality::reconnecting || args.quality == CallConnectionQuality::disconnected) {
        const QString text = texts.pick("正在重连…", "Reconnecting…");
        return {text, CallBadge{CallIcon::sync, text, CallTone::amber}};
    }
    // Poor, reconnecting and disconnected have been dealt with above, so good quality gets the
    // same badge as excellent.
    if (args.ongoing)
        return {args.durationText,
                CallBadge{CallIcon::signalFourBars, texts.pick("网络极佳", "Excellent connection"), CallTone::green}};
    // At 8 seconds the line is still "Calling…" without a badge; from 9 on it is "Ringing…" with
    // "No answer yet".
    if (args.ringSeconds < 9)
        return {calling, std::nullopt};
    return {texts.pick("正在呼叫…", "Ringing…"),
            CallBadge{CallIcon::hourglass, texts.pick("暂未接听", "No answer yet"), CallTone::white}};
}

// ---- CallStatusBadge

CallStatusBadge::CallStatusBadge(CallBadge badge, QWidget* parent) : QWidget(parent), badge_(std::move(badge))
{
    // The font has to be set before the size is fixed, because sizeHint() measures the text with
    // it. The size can stay fixed, as VoiceCallScreen makes a new badge for each refresh.
    setFont(appFont(12, QFont::Bold));
    setFixedSize(sizeHint());
    setAccessibleName(badge_.text);
    followTheme(this, [this] { update(); });
}

QSize CallStatusBadge::sizeHint() const
{
    // Padding 12, icon 14, gap 6, text, padding 12. A 100 px text gives 144 px, and paintEvent()
    // starts it at 32 with a width of 144 - 44 = 100, so the two sums must change together.
    return QSize(12 + 14 + 6 + fontMetrics().horizontalAdvance(badge_.text) + 12, 28);
}

void CallStatusBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 36));
    painter.drawRoundedRect(rect(), 15, 15);
    paintCallIcon(painter, QRectF(12, 7, 14, 14), badge_.icon, callToneColor(badge_.tone));
    painter.setPen(Qt::white);
    painter.setFont(font());
    painter.drawText(QRectF(32, 0, width() - 44, height()), Qt::AlignVCenter | Qt::AlignLeft, badge_.text);
}

// ---- VoiceCallScreen

VoiceCallScreen::VoiceCallScreen(VoiceCallScreenArgs args, QWidget* parent) : QWidget(parent), args_(std::move(args))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Together with the equal stretch at the end this centres the group vertically.
    column->addStretch(1);
    avatar_ =
        new PulsingCallAvatar(PulsingCallAvatarConfig{args_.displayName, args_.avatarUrl, args_.deleted, true}, this);
    column->addWidget(avatar_, 0, Qt::AlignHCenter);
    column->addSpacing(18);
    QFont nameFont = appFont(26, 800);
    nameFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.52);
    name_ = whiteLabel(this, nameFont);
    column->addWidget(name_);
    column->addSpacing(6);
    QFont statusFont = appFont(16, QFont::DemiBold);
    status_ = whiteLabel(this, statusFont);
    status_->setObjectName(QStringLiteral("voiceCallStatus"));
    column->addWidget(status_);
    column->addSpacing(18);
    badgeSlot_ = new QWidget(this);
    auto* badgeRow = new QHBoxLayout(badgeSlot_);
    badgeRow->setContentsMargins(0, 0, 0, 0);
    // Matches the height of a badge, so the column does not jump when one appears or goes.
    badgeSlot_->setFixedHeight(28);
    column->addWidget(badgeSlot_);
    column->addStretch(1);
    auto* watcher = new TextsWatcher(this, [this] { rebuild(); });
    Q_UNUSED(watcher);
    rebuild();
}

void VoiceCallScreen::setArgs(VoiceCallScreenArgs args)
{
    // Compared before args_ is overwritten, as the old values are gone afterwards. An update that
    // changes only the duration, say, keeps the avatar widget and whatever state it has.
    const bool avatarChanged =
        args.displayName != args_.displayName || args.avatarUrl != args_.avatarUrl || args.deleted != args_.deleted;
    args_ = std::move(args);
    if (avatarChanged) {
        auto* replacement = new PulsingCallAvatar(
            PulsingCallAvatarConfig{args_.displayName, args_.avatarUrl, args_.deleted, true}, this);
        layout()->replaceWidget(avatar_, replacement);
        avatar_->deleteLater();
        // rebuild() uses avatar_ next, so it has to point to the new widget by then.
        avatar_ = replacement;
    }
    rebuild();
}

void VoiceCallScreen::rebuild()
{
    avatar_->setPulse(args_.pulse);
    name_->setText(args_.displayName);
    const VoiceCallStatusLine status = voiceCallStatusLine(args_, appTextsOf(this));
    status_->setText(status.line);
    if (badge_) {
        // Out of the row at once: a refresh every second would otherwise
        // widen the row by one old badge each until the deletions run.
        badgeSlot_->layout()->removeWidget(badge_);
        // deleteLater() waits for the event loop, and until then the old badge would still be
        // drawn in the slot next to the new one.
        badge_->hide();
        badge_->deleteLater();
        badge_ = nullptr;
    }
    if (status.badge) {
        badge_ = new CallStatusBadge(*status.badge, badgeSlot_);
        // The overload with an alignment belongs to the box layout, not to QLayout. The cast holds
        // because the constructor gave the slot a QHBoxLayout.
        static_cast<QHBoxLayout*>(badgeSlot_->layout())->addWidget(badge_, 0, Qt::AlignHCenter);
    }
}

// ---- CallQualityLabel

std::optional<CallQualityLook> callQualityLook(CallConnectionQuality quality, bool over, const AppLocalizations& texts)
{
    // A finished call shows no quality, whatever value was reported last.
    if (over)
        return std::nullopt;
    // With no default branch, a compiler can warn when the enum gains a value that has no look
    // here.
    switch (quality) {
    case CallConnectionQuality::excellent:
        return CallQualityLook{CallIcon::signalFourBars, texts.pick("极佳", "Excellent"), CallTone::green};
    case CallConnectionQuality::good:
        return CallQualityLook{CallIcon::signalThreeBars, texts.pick("良好", "Good"), CallTone::green};
    case CallConnectionQuality::poor:
        return CallQualityLook{CallIcon::signalOneBar, texts.pick("较差", "Poor"), CallTone::amber};
    case CallConnectionQuality::reconnecting:
        return CallQualityLook{CallIcon::sync, texts.pick("重连中…", "Reconnecting..."), CallTone::amber};
    case CallConnectionQuality::disconnected:
        return CallQualityLook{CallIcon::signalOff, texts.pick("已断开", "Disconnected"), CallTone::red};
    }
    return std::nullopt;
}

CallQualityLabel::CallQualityLabel(QWidget* parent) : QWidget(parent)
{
    setFont(appFont(12));
    setFixedHeight(16);
    // look_ holds text that is already translated, so a change of texts must work it out again.
    // Sending the stored state once more does that.
    auto* watcher = new TextsWatcher(this, [this] { setState(quality_, over_); });
    Q_UNUSED(watcher);
    setState(quality_, over_);
}

void CallQualityLabel::setState(CallConnectionQuality quality, bool over)
{
    quality_ = quality;
    over_ = over;
    look_ = callQualityLook(quality, over, appTextsOf(this));
    setAccessibleName(look_ ? look_->text : QString());
    // The size hint depends on look_, so the layout has to ask for it again. A repaint alone would
    // leave the label with its old width.
    updateGeometry();
    update();
}

QSize CallQualityLabel::sizeHint() const
{
    // An empty label takes no width but keeps its height, so the title above it stays in place.
    if (!look_)
        return QSize(0, 16);
    return QSize(12 + 4 + fontMetrics().horizontalAdvance(look_->text), 16);
}

void CallQualityLabel::paintEvent(QPaintEvent*)
{
    if (!look_)
        return;
    QPainter painter(this);
    const QColor color = callToneColor(look_->tone);
    const int textWidth = fontMetrics().horizontalAdvance(look_->text);
    // Icon, gap and text are centred as one block. In a 200 px wide label with an 84 px text the
    // block is 100 px, so the icon starts at 50 and the text at 66.
    const qreal left = (width() - (16 + textWidth)) / 2.0;
    paintCallIcon(painter, QRectF(left, 2, 12, 12), look_->icon, color);
    painter.setPen(color);
    painter.setFont(font());
    painter.drawText(QRectF(left + 16, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, look_->text);
}

// ---- VoiceCallTopBar

QAbstractButton* makeMinimizeCallButton(QWidget* parent, std::function<void()> onMinimize)
{
    auto* button = new MinimizeButton(parent);
    button->setObjectName(QStringLiteral("minimizeCallButton"));
    const auto retext = [button] {
        const QString tip = appTextsOf(button).pick("最小化通话", "Minimize call");
        button->setToolTip(tip);
        button->setAccessibleName(tip);
    };
    retext();
    new TextsWatcher(button, retext);
    // The callback is copied in and stays the same for the life of the button. A caller whose
    // callback can change passes a lambda that looks it up on each click, as VideoCallScreen does.
    QObject::connect(button, &QAbstractButton::clicked, button, [onMinimize] {
        if (onMinimize)
            onMinimize();
    });
    return button;
}

VoiceCallTopBar::VoiceCallTopBar(std::function<void()> onMinimize, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    minimize_ = makeMinimizeCallButton(this, std::move(onMinimize));
    row->addWidget(minimize_, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout();
    column->setSpacing(2);
    title_ = whiteLabel(this, appFont(15, QFont::Bold));
    const auto retitle = [this] { title_->setText(appTextsOf(this).pick("语音通话", "Voice call")); };
    retitle();
    new TextsWatcher(this, retitle);
    column->addWidget(title_);
    quality_ = new CallQualityLabel(this);
    column->addWidget(quality_);
    row->addLayout(column, 1);
    // Balances the minimize button on the left. Without it the centred title would sit to the
    // right of the middle.
    row->addSpacing(44);
}

void VoiceCallTopBar::setState(CallConnectionQuality quality, bool over)
{
    quality_->setState(quality, over);
}

void VoiceCallTopBar::follow(std::shared_ptr<VoiceCall> call)
{
    // Only one call is followed at a time. A null call therefore just ends the following, and the
    // bar keeps the state it showed last.
    QObject::disconnect(following_);
    if (!call)
        return;
    // This lambda is stored in a connection of the call itself, so a shared pointer in it would
    // make the call keep itself alive. Ended and failed both count as over, which empties the
    // quality label.
    const auto apply = [this, weak = std::weak_ptr<VoiceCall>(call)] {
        if (const auto live = weak.lock())
            setState(live->quality(),
                     live->status() == VoiceCallStatus::ended || live->status() == VoiceCallStatus::failed);
    };
    following_ = connect(call.get(), &VoiceCall::changed, this, apply);
    // The signal reports only later changes, so the present state is read once now.
    apply();
}

// ---- VoiceCallControls

VoiceCallControls::VoiceCallControls(std::function<void()> onEndCall, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 46);
    row->setSpacing(0);
    mute_ = new VoiceCallControlButton(CallControlConfig{}, this);
    mute_->setObjectName(QStringLiteral("voiceMuteButton"));
    CallControlConfig end;
    end.icon = CallIcon::callEnd;
    end.diameter = 66;
    end.iconSize = 30;
    end.fill = kCallRed;
    end.iconColor = Qt::white;
    end.lifted = true;
    end_ = new VoiceCallControlButton(end, this);
    end_->setObjectName(QStringLiteral("voiceEndButton"));
    speaker_ = new VoiceCallControlButton(CallControlConfig{}, this);
    speaker_->setObjectName(QStringLiteral("voiceSpeakerButton"));
    // Each button sits in a cell with the same stretch factor, so the cells share the width and
    // the end button stays in the middle even when the captions differ in length.
    for (VoiceCallControlButton* button : {mute_, end_, speaker_}) {
        auto* cell = new QWidget(this);
        auto* cellLayout = new QHBoxLayout(cell);
        cellLayout->setContentsMargins(0, 0, 0, 0);
        cellLayout->addWidget(button, 0, Qt::AlignCenter);
        row->addWidget(cell, 1, Qt::AlignBottom);
    }
    // Asks for the opposite of the last known state: muted_ false sends true. muted_ itself
    // changes only in setState(), so the button does not switch before the new state has been
    // reported.
    connect(mute_, &QAbstractButton::clicked, this, [this] {
        if (onMute_)
            onMute_(!muted_);
    });
    // Fixed at construction, unlike the other two actions, which are read from members on each
    // click so that setActions() can set them later.
    connect(end_, &QAbstractButton::clicked, this, [onEndCall] {
        if (onEndCall)
            onEndCall();
    });
    connect(speaker_, &QAbstractButton::clicked, this, [this] {
        if (onSpeaker_)
            onSpeaker_();
    });
    new TextsWatcher(this, [this] { relabel(); });
    relabel();
}

void VoiceCallControls::setState(bool muted, bool speakerOn)
{
    muted_ = muted;
    speakerOn_ = speakerOn;
    relabel();
}

void VoiceCallControls::setActions(std::function<void(bool)> onMute, std::function<void()> onSpeaker)
{
    onMute_ = std::move(onMute);
    onSpeaker_ = std::move(onSpeaker);
}

void VoiceCallControls::relabel()
{
    const AppLocalizations texts = appTextsOf(this);
    // Works on a copy of the present config, so what the constructor chose, such as the end
    // button's size and fill, is kept.
    CallControlConfig mute = mute_->config();
    mute.icon = muted_ ? CallIcon::microphoneOff : CallIcon::microphone;
    mute.caption = texts.pick("静音", "Mute");
    // Lit while muted, the reverse of the video layout, where Mute is lit while the microphone is
    // on.
    mute.highlighted = muted_;
    mute_->setConfig(mute);
    CallControlConfig end = end_->config();
    end.caption = texts.pick("结束通话", "End call");
    end_->setConfig(end);
    CallControlConfig speaker = speaker_->config();
    speaker.icon = CallIcon::speaker;
    speaker.caption = texts.pick("扬声器", "Speaker");
    speaker.highlighted = speakerOn_;
    speaker_->setConfig(speaker);
}

void VoiceCallControls::follow(std::shared_ptr<VoiceCall> call)
{
    QObject::disconnect(following_);
    if (!call)
        return;
    // Both the button actions and the change handler capture this weak pointer. Once the call is
    // gone they do nothing.
    const std::weak_ptr<VoiceCall> weak = call;
    setActions(
        [weak](bool muted) {
            // toggleMute() is awaited, which a click handler cannot do, so it runs detached.
            // toggleMuteOf() holds the call until it is done.
            if (const auto live = weak.lock())
                startDetached(toggleMuteOf(live, muted), QStringLiteral("VoiceCall"), QStringLiteral("toggleMute"));
        },
        [weak] {
            if (const auto live = weak.lock())
                live->toggleSpeaker();
        });
    const auto apply = [this, weak] {
        if (const auto live = weak.lock())
            setState(live->muted(), live->speakerOn());
    };
    // With this widget as context, Qt drops the connection when the widget is destroyed, so the
    // handler cannot run on a deleted one.
    following_ = connect(call.get(), &VoiceCall::changed, this, apply);
    apply();
}

}  // namespace quillo

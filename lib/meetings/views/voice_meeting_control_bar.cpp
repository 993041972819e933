/*
 * Draws the round meeting buttons and lays three of them out along a bar. State flows one way:
 * setInputs() stores a snapshot, apply() turns it into a config per button, and the buttons elide
 * their texts, fix their own size and repaint. The bar takes its height from the buttons, so they
 * have to be configured before sizeHint() is read. Taps travel back through lambdas that look up
 * the handler in the stored inputs at the moment of the tap.
 */
#include "lib/meetings/views/voice_meeting_control_bar.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/window_metrics_source.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quillo {

namespace {

// With side paddings of 24 the slots and gaps add up to 2 * 58 + 136 + 2 * 4 + 2 * 24 = 308, the
// number sidePaddingFor() subtracts.
constexpr int kSideSlot = 58;
constexpr int kMicSlot = 136;
constexpr int kGap = 4;
// The outer buttons start this far below the top of the microphone button, so sizeHint() has to
// add it to their height.
constexpr int kSideDrop = 29;
constexpr int kTopPadding = 10;

QColor fillOf(VoiceMeetingControlEmphasis emphasis, const AppThemeColors& colors)
{
    switch (emphasis) {
    case VoiceMeetingControlEmphasis::primary: return meetingAccentColor();
    case VoiceMeetingControlEmphasis::warning: return meetingAmberColor();
    case VoiceMeetingControlEmphasis::danger: return meetingDangerColor();
    case VoiceMeetingControlEmphasis::neutral: break;
    }
    return colors.surface;
}

}  // namespace

// ------------------------------------------------------------- the button

MeetingControlButton::MeetingControlButton(MeetingControlButtonConfig config, QWidget* parent)
    : QWidget(parent), config_(std::move(config))
{
    setObjectName(QStringLiteral("meetingControlButton"));
    label_ = new QLabel(this);
    label_->setTextFormat(Qt::PlainText);
    label_->setAlignment(Qt::AlignCenter);
    label_->setFont(appFont(11, QFont::DemiBold));
    second_ = new QLabel(this);
    second_->setTextFormat(Qt::PlainText);
    second_->setAlignment(Qt::AlignCenter);
    second_->setFont(appFont(10));
    // apply() writes the text colours into the labels' palettes, so a theme change has to run it
    // again; a repaint alone would keep the old ones.
    followTheme(this, [this] { apply(); });
    apply();
}

void MeetingControlButton::setConfig(MeetingControlButtonConfig config)
{
    config_ = std::move(config);
    apply();
}

// Centres the circle in a square at the top of the slot. Large, in a slot of 136: the square is
// 106 and the circle 96, so left is 15 + 5 = 20 and top is 5. Small, in a slot of 58: both are 56,
// so left is 1 and top is 0.
QRectF MeetingControlButton::circleRect() const
{
    const int square = large() ? 106 : 56;
    const int d = circleDiameter();
    const qreal left = (config_.slotWidth - square) / 2.0 + (square - d) / 2.0;
    return QRectF(left, (square - d) / 2.0, d, d);
}

// Stacks the label and the optional second line under the circle's square and fixes the widget to
// that size. The bar reads the resulting height, so a second line can make the whole bar taller.
void MeetingControlButton::apply()
{
    const int square = large() ? 106 : 56;
    const int labelTop = square + (large() ? 14 : 10);
    const int width = config_.slotWidth;
    const QFontMetrics labelMetrics(label_->font());
    label_->setText(labelMetrics.elidedText(config_.label, Qt::ElideRight, width));
    label_->setToolTip(config_.label);
    label_->setGeometry(0, labelTop, width, labelMetrics.height());
    int bottom = labelTop + labelMetrics.height();
    second_->setVisible(!config_.secondLine.isEmpty());
    if (!config_.secondLine.isEmpty()) {
        const QFontMetrics secondMetrics(second_->font());
        second_->setText(secondMetrics.elidedText(config_.secondLine, Qt::ElideRight, width));
        second_->setGeometry(0, bottom + 2, width, secondMetrics.height());
        bottom += 2 + secondMetrics.height();
    }
    setFixedSize(width, bottom);
    const AppThemeColors& colors = themeColorsOf(this);
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, colors.appBarText);
    label_->setPalette(palette);
    palette.setColor(QPalette::WindowText, colors.secondaryText);
    second_->setPalette(palette);
    setCursor(config_.inert ? Qt::ArrowCursor : Qt::PointingHandCursor);
    // The circle and icon are drawn from the config, so a change that leaves the size alone still
    // needs a repaint.
    update();
}

void MeetingControlButton::tap()
{
    if (config_.inert)
        return;
    // A copy: the call may give the button new values.
    const std::function<void()> onTap = config_.onTap;
    if (onTap)
        onTap();
}

void MeetingControlButton::mouseReleaseEvent(QMouseEvent* event)
{
    // Hits are tested against the circle, not the widget: on the large button a release up to 48
    // px from the centre counts, while one on the label or in a corner of the square goes to the
    // base class.
    const QRectF circle = circleRect();
    const QPointF at = event->position() - circle.center();
    if (event->button() == Qt::LeftButton && std::hypot(at.x(), at.y()) <= circle.width() / 2) {
        tap();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void MeetingControlButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppThemeColors& colors = themeColorsOf(this);
    const QRectF circle = circleRect();
    // The halo reaches 5 px past the circle. On the large button that makes 96 + 10 = 106, exactly
    // the square circleRect() leaves for it, so the widget's edge doesn't cut it.
    if (config_.emphasis == VoiceMeetingControlEmphasis::primary) {
        QColor halo = meetingAccentColor();
        halo.setAlphaF(0.25);
        painter.setPen(Qt::NoPen);
        painter.setBrush(halo);
        painter.drawEllipse(circle.adjusted(-5, -5, 5, 5));
    }
    painter.setBrush(fillOf(config_.emphasis, colors));
    if (large() && config_.emphasis != VoiceMeetingControlEmphasis::primary &&
        config_.emphasis != VoiceMeetingControlEmphasis::warning)
        painter.setPen(QPen(colors.line, 1));
    else
        painter.setPen(Qt::NoPen);
    // Half a pixel in on each side keeps the 1 px outline within the circle's rectangle.
    painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    const QColor ink = config_.emphasis == VoiceMeetingControlEmphasis::neutral ? colors.appBarText : QColor(Qt::white);
    const int icon = iconSize();
    const QRectF iconBox(circle.center().x() - icon / 2.0, circle.center().y() - icon / 2.0, icon, icon);
    paintMeetingIcon(painter, iconBox, config_.icon, ink);
}

// ---------------------------------------------------------- the inputs

VoiceMeetingControlBarInputs VoiceMeetingControlBarInputs::of(const VoiceMeeting& meeting)
{
    // The handlers stay empty here. As setInputs() replaces the old handlers too, a caller has to
    // fill them in before passing the result on, or taps have no effect.
    VoiceMeetingControlBarInputs inputs;
    inputs.requestMode = meeting.meeting().speakMode == MeetingSpeakMode::request;
    inputs.maySpeak = meeting.meeting().me.canSpeak || meeting.isManager();
    inputs.micOn = meeting.micEnabled();
    inputs.handRaised = meeting.meeting().me.handRaised;
    inputs.busy = meeting.micBusy() || meeting.handBusy();
    inputs.available = meeting.mediaConnected();
    inputs.speakerOn = meeting.speakerOn();
    inputs.leaving = meeting.leaving();
    return inputs;
}

// The first matching case wins. An open microphone comes before request mode, so the hand state
// doesn't matter while it is on. In request mode without the right to speak, the raised hand
// decides between waiting and asking; with that right, the plain muted look is used.
MeetingMicrophoneLook meetingMicrophoneLook(const VoiceMeetingControlBarInputs& inputs, bool chinese)
{
    auto pick = [chinese](const char* zh, const char* en) {
        return chinese ? QString::fromUtf8(zh) : QString::fromUtf8(en);
    };
    MeetingMicrophoneLook look;
    if (inputs.micOn) {
        look = {VoiceMeetingControlEmphasis::primary, pick("正在发言", "Speaking"), pick("点击静音", "Tap to mute"),
                MeetingGlyph::microphone};
    } else if (inputs.requestMode && !inputs.maySpeak && inputs.handRaised) {
        look = {VoiceMeetingControlEmphasis::warning, pick("已举手，等待同意", "Hand raised, waiting for approval"),
                pick("再次点击取消举手", "Tap again to cancel"), MeetingGlyph::handFilled};
    } else if (inputs.requestMode && !inputs.maySpeak) {
        look = {VoiceMeetingControlEmphasis::neutral, pick("举手申请发言", "Raise hand to speak"),
                pick("管理员同意后可开麦", "You can unmute after admin approval"), MeetingGlyph::hand};
    } else {
        look = {VoiceMeetingControlEmphasis::neutral, pick("已静音", "Muted"), pick("点击开麦", "Tap to unmute"),
                MeetingGlyph::microphoneOff};
    }
    // Busy replaces the icon and label but keeps the emphasis and second line: a busy open
    // microphone stays in the accent colour, with "Tap to mute" under "Connecting".
    if (inputs.busy) {
        look.icon = MeetingGlyph::hourglass;
        look.label = pick("连接中", "Connecting");
    }
    look.inert = inputs.busy || !inputs.available;
    // Fading marks a missing connection alone; a busy button ignores taps at full opacity.
    look.opacity = inputs.available ? 1.0 : 0.45;
    return look;
}

// ----------------------------------------------------------------- the bar

VoiceMeetingControlBar::VoiceMeetingControlBar(VoiceMeetingControlBarInputs inputs, WindowMetricsSource* metrics,
                                               QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)), metrics_(metrics)
{
    setObjectName(QStringLiteral("voiceMeetingControlBar"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    MeetingControlButtonConfig side;
    side.slotWidth = kSideSlot;
    speaker_ = new MeetingControlButton(side, this);
    speaker_->setObjectName(QStringLiteral("meetingSpeakerButton"));
    leave_ = new MeetingControlButton(side, this);
    leave_->setObjectName(QStringLiteral("meetingLeaveButton"));
    MeetingControlButtonConfig middle;
    middle.slotWidth = kMicSlot;
    microphone_ = new MeetingControlButton(middle, this);
    microphone_->setObjectName(QStringLiteral("meetingMicrophoneButton"));
    if (metrics_)
        connect(metrics_, &WindowMetricsSource::metricsChanged, this, [this] {
            updateGeometry();
            setFixedHeight(sizeHint().height());
            place();
        });
    new TextsWatcher(this, [this] { apply(); });
    // Just the bar's own fade needs repainting here, as the buttons follow the theme themselves.
    followTheme(this, [this] { update(); });
    apply();
}

void VoiceMeetingControlBar::setInputs(VoiceMeetingControlBarInputs inputs)
{
    inputs_ = std::move(inputs);
    apply();
}

// Shares the width beyond 308 px between the sides, within limits: 356 or less gives 24, 360 gives
// (360 - 308) / 2 = 26, and 390 or more gives 41.
int VoiceMeetingControlBar::sidePaddingFor(int width)
{
    return std::clamp((width - 308) / 2, 24, 41);
}

// The inset is not added to the 32 px but takes over once it is larger: 20 gives 32, and 33.2 is
// rounded up to 34.
int VoiceMeetingControlBar::bottomPaddingFor(double inset)
{
    return std::max(32, static_cast<int>(std::ceil(inset)));
}

int VoiceMeetingControlBar::bottomPadding() const
{
    // metrics_ is a QPointer, so a source destroyed before the bar reads as null and counts as an
    // inset of 0.
    return bottomPaddingFor(metrics_ ? metrics_->bottomInset() : 0.0);
}

QSize VoiceMeetingControlBar::sizeHint() const
{
    const int buttons = std::max(microphone_->height(), kSideDrop + std::max(speaker_->height(), leave_->height()));
    return QSize(2 * 24 + 2 * kSideSlot + 2 * kGap + kMicSlot, kTopPadding + buttons + bottomPadding());
}

void VoiceMeetingControlBar::apply()
{
    const AppLocalizations texts = appTextsOf(this);
    MeetingControlButtonConfig speaker;
    speaker.icon = inputs_.speakerOn ? MeetingGlyph::speaker : MeetingGlyph::speakerOff;
    speaker.label = texts.pick("扬声器", "Speaker");
    speaker.slotWidth = kSideSlot;
    speaker.onTap = [this] {
        // Copied first because the handler may call setInputs(), which would replace the function
        // while it runs.
        const std::function<void()> handler = inputs_.onSpeaker;
        if (handler)
            handler();
    };
    speaker_->setConfig(speaker);

    MeetingControlButtonConfig leave;
    leave.icon = MeetingGlyph::hangUp;
    leave.label = texts.pick("离开", "Leave");
    leave.emphasis = VoiceMeetingControlEmphasis::danger;
    leave.slotWidth = kSideSlot;
    leave.onTap = [this] {
        // Further taps are dropped while leaving is under way, though the button keeps its usual
        // look.
        if (inputs_.leaving)
            return;
        const std::function<void()> handler = inputs_.onLeave;
        if (handler)
            handler();
    };
    leave_->setConfig(leave);

    const MeetingMicrophoneLook look = meetingMicrophoneLook(inputs_, texts.isChinese());
    MeetingControlButtonConfig microphone;
    microphone.icon = look.icon;
    microphone.label = look.label;
    microphone.secondLine = look.secondLine;
    microphone.emphasis = look.emphasis;
    microphone.slotWidth = kMicSlot;
    microphone.inert = look.inert;
    microphone.onTap = [this] {
        const std::function<void()> handler = inputs_.onMicrophone;
        if (handler)
            handler();
    };
    microphone_->setConfig(microphone);
    if (look.opacity < 1.0) {
        // An effect already in place is reused, so repeated inputs just change its opacity.
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(microphone_->graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(microphone_);
            microphone_->setGraphicsEffect(effect);
        }
        effect->setOpacity(look.opacity);
    } else {
        // The widget owns its effect and deletes it here, so the cast above finds null the next
        // time.
        microphone_->setGraphicsEffect(nullptr);
    }
    // Has to follow the setConfig() calls, which set the heights sizeHint() reads. place() is
    // called as well because an unchanged height brings no resize event.
    setFixedHeight(sizeHint().height());
    place();
}

// At a width of 360, pad is 26, inner 308 and middle 184: the speaker sits at 26, the microphone
// at 26 + 58 + 4 + 24 = 112 and Leave at 276, ending 26 px from the right edge. When middle is
// under 136 the microphone reaches equally into both gaps.
void VoiceMeetingControlBar::place()
{
    const int pad = sidePadding();
    const int inner = width() - 2 * pad;
    const int middle = std::max(0, inner - 2 * kSideSlot - 2 * kGap);
    speaker_->move(pad, kTopPadding + kSideDrop);
    microphone_->move(pad + kSideSlot + kGap + (middle - kMicSlot) / 2, kTopPadding);
    leave_->move(pad + kSideSlot + kGap + middle + kGap, kTopPadding + kSideDrop);
}

void VoiceMeetingControlBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void VoiceMeetingControlBar::paintEvent(QPaintEvent*)
{
    // The page colour fades in over the list rows scrolling under the bar.
    QPainter painter(this);
    QColor page = themeColorsOf(this).pageBackground;
    QLinearGradient fade(0, 0, 0, height());
    QColor clear = page;
    clear.setAlphaF(0.0);
    QColor dense = page;
    dense.setAlphaF(0.92);
    // The stops share one colour and differ in alpha: a bar 200 px high is dense from 64 px down.
    fade.setColorAt(0.0, clear);
    fade.setColorAt(0.32, dense);
    fade.setColorAt(1.0, dense);
    painter.fillRect(rect(), fade);
}

}  // namespace quillo

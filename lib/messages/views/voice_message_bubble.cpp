/*
 * Shows a voice message as an icon, level bars and a length, with two animations: pulse_ for the
 * bars and spin_ for the loading icon. Playback state comes from the inputs when there is a tap
 * action; otherwise tap() flips a local flag, and isPlaying() chooses between the two. setInputs()
 * starts or stops the animations and asks for a new layout, since the width and the unread dot
 * affect the size. paintPart() places the row with one running x position, so the order of its
 * drawing steps is the order on screen.
 */
#include "lib/messages/views/voice_message_bubble.h"

#include "lib/messages/views/media_painting.h"
#include "lib/messages/views/message_painting.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace quillo {

namespace {

constexpr int kSidePadding = 12;
constexpr int kGap = 8;
constexpr int kIcon = 18;
constexpr int kBarWidth = 3;
constexpr int kBarGap = 3;
constexpr int kDotSize = 8;
constexpr int kDotOffset = 14;

}  // namespace

VoiceMessageBubble::VoiceMessageBubble(PartContext context, VoiceBubbleInputs inputs)
    : PaintedPart(std::move(context)), inputs_(std::move(inputs)), pulse_(*this, kPulseMs), spin_(*this, 1000)
{
    setAnimating(inputs_.isPlaying);
    if (inputs_.isLoading)
        spin_.start(PartAnimation::Mode::Repeat);
}

void VoiceMessageBubble::setInputs(VoiceBubbleInputs inputs)
{
    const bool wasPlaying = inputs_.isPlaying;
    inputs_ = std::move(inputs);
    // Acting only on a change leaves pulse_ alone when other inputs are updated, so bars that a
    // local tap set in motion keep moving.
    if (inputs_.isPlaying != wasPlaying)
        setAnimating(inputs_.isPlaying);
    // The check for a running spinner keeps repeated updates during loading from restarting its
    // turn.
    if (inputs_.isLoading && !spin_.isRunning())
        spin_.start(PartAnimation::Mode::Repeat);
    else if (!inputs_.isLoading)
        spin_.reset();
    invalidate();
}

void VoiceMessageBubble::setAnimating(bool playing)
{
    if (playing) {
        if (!pulse_.isRunning())
            pulse_.start(PartAnimation::Mode::Repeat);
    } else {
        pulse_.reset();
        requestRepaint();
    }
}

bool VoiceMessageBubble::isPlaying() const
{
    // With a tap action the local flag is ignored, even if an earlier local tap set it.
    return inputs_.onTap ? inputs_.isPlaying : localPlaying_;
}

QString VoiceMessageBubble::lengthText() const
{
    return QString::number(inputs_.seconds) + QStringLiteral("″");
}

double VoiceMessageBubble::barScaleAt(int index, double t)
{
    // The scale stays between 0.72 and 1, and the absolute value gives two swells per cycle. Bar 0
    // is at 0.72 for t = 0 and at 1 for t = 0.25; bar 1 starts at about 0.88, so the swell runs
    // along the row. t = 0 and t = 1 give the same scale, which lets the animation repeat without
    // a jump.
    return 0.72 + 0.28 * std::abs(std::sin(2 * M_PI * t + 0.62 * index));
}

double VoiceMessageBubble::barScale(int index) const
{
    if (!isPlaying())
        return 1.0;
    return barScaleAt(index, pulse_.value());
}

QString VoiceMessageBubble::accessibleName() const
{
    return context().pick("语音消息 · ", "Voice message · ") + lengthText();
}

void VoiceMessageBubble::tap()
{
    // Nothing is changed here when there is a tap action: its owner reports the new playback state
    // through setInputs().
    if (inputs_.onTap) {
        inputs_.onTap();
        return;
    }
    localPlaying_ = !localPlaying_;
    setAnimating(localPlaying_);
}

QSize VoiceMessageBubble::layout(int)
{
    HitArea area;
    area.rect = QRect(0, 0, inputs_.width, kHeight);
    area.key = QStringLiteral("voice-message-bubble");
    area.accessibleName = accessibleName();
    // Goes through tap() instead of copying onTap, so the choice between the action and the local
    // flag is made at the moment of the tap.
    area.onTap = [this](const TapContext&) { tap(); };
    area.cursor = Qt::PointingHandCursor;
    addHitArea(area);
    if (inputs_.showUnreadDot) {
        HitArea dot;
        // The dot is centred 14 px beyond the bubble, so the part has to be wider than the bubble:
        // a width of 200 puts the dot at x 210 to 218 and returns 218. The dot has a key and a
        // role but no tap handler.
        dot.rect = QRect(inputs_.width + kDotOffset - kDotSize / 2, kDotOffset - kDotSize / 2, kDotSize, kDotSize);
        dot.key = QStringLiteral("chat-voice-message-unread-dot");
        dot.role = QAccessible::Graphic;
        addHitArea(dot);
        return QSize(inputs_.width + kDotOffset + kDotSize / 2, kHeight);
    }
    return QSize(inputs_.width, kHeight);
}

void VoiceMessageBubble::paintPart(QPainter& painter)
{
    const bool mine = inputs_.isMine;
    const QRectF bubble(0, 0, inputs_.width, kHeight);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QColor fill = mine ? kMessageAccent : (context().isDark() ? QColor(0x33, 0x41, 0x55) : QColor(Qt::white));
    painter.setBrush(fill);
    painter.drawPath(bubbleShape(bubble, 16, 4, mine));

    const QColor textColor =
        mine ? QColor(Qt::white) : (context().isDark() ? QColor(0xF1, 0xF5, 0xF9) : QColor(0x0F, 0x1E, 0x3C));
    QColor barColor = mine ? QColor(255, 255, 255, 230) : kMessageAccent;
    const QFont font = messageFont(15, QFont::Medium);
    const QString length = lengthText();
    const qreal lengthWidth = QFontMetricsF(font).horizontalAdvance(length);
    const int bars = static_cast<int>(inputs_.barHeights.size());
    // There is one gap fewer than there are bars: 20 bars take 20 * 3 + 19 * 3 = 117 px. Without
    // bars the formula would give -3, hence the separate 0.
    const qreal barsWidth = bars > 0 ? bars * kBarWidth + (bars - 1) * kBarGap : 0;
    const qreal rowWidth = kIcon + kGap + barsWidth + kGap + lengthWidth;
    // Others' bubbles pack at their start (icon, bars, length); own ones at
    // their end (length, icon, bars).
    qreal x = mine ? bubble.right() - kSidePadding - rowWidth : kSidePadding;
    const qreal cy = bubble.center().y();
    // The three steps below share x by reference, and each moves it on for the next one. Whatever
    // is drawn first ends up leftmost.
    const auto drawLength = [&] {
        painter.setPen(textColor);
        painter.setFont(font);
        painter.drawText(QRectF(x, 0, lengthWidth + 1, kHeight), Qt::AlignVCenter | Qt::AlignLeft, length);
        x += lengthWidth + kGap;
    };
    const auto drawIcon = [&] {
        const QRectF icon(x, cy - kIcon / 2.0, kIcon, kIcon);
        if (inputs_.isLoading) {
            drawProgressRing(painter, icon.adjusted(1, 1, -1, -1), 2, std::nullopt, mine ? Qt::white : kMessageAccent,
                             Qt::transparent, spin_.value());
        } else {
            const QString asset = mine ? QStringLiteral(":/assets/icons/bug092_voice_play_outgoing.svg")
                                       : QStringLiteral(":/assets/icons/bug092_voice_play_incoming.svg");
            if (!drawSvgAsset(painter, icon, asset))
                drawBubbleSymbol(painter, icon, BubbleSymbol::Play, textColor);
        }
        x += kIcon + kGap;
    };
    const auto drawBars = [&] {
        // Set again here because the length, drawn first in own bubbles, leaves a text pen that
        // would outline the bars.
        painter.setPen(Qt::NoPen);
        painter.setBrush(barColor);
        for (int i = 0; i < bars; ++i) {
            // Bars are centred on cy, so a pulse shortens them equally at the top and bottom.
            const qreal h = inputs_.barHeights[i] * barScale(i);
            painter.drawRoundedRect(QRectF(x, cy - h / 2, kBarWidth, h), 2, 2);
            x += kBarWidth + kBarGap;
        }
        // The loop has already added a bar gap after the last bar; this widens it from 3 to the 8
        // px between row items.
        x += kGap - kBarGap;
    };
    if (mine) {
        drawLength();
        drawIcon();
        drawBars();
    } else {
        drawIcon();
        drawBars();
        drawLength();
    }
    if (inputs_.showUnreadDot) {
        // Uses the same place as the dot's hit area in layout(), outside the bubble; the two have
        // to be moved together.
        const QRectF dot(inputs_.width + kDotOffset - kDotSize / 2.0, kDotOffset - kDotSize / 2.0, kDotSize, kDotSize);
        if (!drawSvgAsset(painter, dot, QStringLiteral(":/assets/icons/bug092_voice_unread_dot.svg"))) {
            painter.setBrush(QColor(0xFA, 0x51, 0x51));
            painter.drawEllipse(dot);
        }
    }
    painter.restore();
}

}  // namespace quillo

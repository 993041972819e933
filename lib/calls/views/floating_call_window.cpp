/*
 * Keeps a minimised call on screen as a small draggable card. The static functions turn call state
 * and sizes into text and positions without touching widgets, while the buttons, avatar and header
 * draw what they are handed. FloatingCallCard looks after placement, dragging and the one-second
 * tick. OneToOneFloatingWindow pulls the session's state in refresh(), which the tick, the call's
 * changed signal and theme changes lead to. Clicks travel the other way, through a weak pointer to
 * the session. The overlay host at the end creates and removes cards by session and reopens the
 * call page.
 */
#include "lib/calls/views/floating_call_window.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/overlay_layer.h"
#include "lib/base/clock.h"
#include "lib/base/detached_task.h"
#include "lib/calls/active_call_session.h"
#include "lib/calls/views/call_visuals.h"
#include "lib/calls/voice_call.h"
#include "lib/models/chat_session_records.h"

#include <QApplication>
#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace quillo {

QPoint FloatingCallBounds::clamp(QPoint position) const
{
    // std::clamp is undefined when the upper limit lies below the lower one, so each upper limit
    // is raised first. With left 12 and right 5, x always becomes 12.
    return {std::clamp(position.x(), left, std::max(left, right)),
            std::clamp(position.y(), top, std::max(top, bottom))};
}

// Negative durations count as zero. 3599 s gives "59:59" and 3725 s gives "1:02:05": the hours are
// not padded, the other parts have two digits.
QString FloatingCallWindow::formatElapsed(std::chrono::seconds elapsed)
{
    const qint64 total = std::max<qint64>(0, elapsed.count());
    const qint64 hours = total / 3600;
    const qint64 minutes = (total % 3600) / 60;
    const qint64 seconds = total % 60;
    const QString minutesAndSeconds =
        QStringLiteral("%1:%2").arg(minutes, 2, 10, QLatin1Char('0')).arg(seconds, 2, 10, QLatin1Char('0'));
    if (hours == 0)
        return minutesAndSeconds;
    return QString::number(hours) + QLatin1Char(':') + minutesAndSeconds;
}

QString FloatingCallWindow::statusLine(const Status& status, std::chrono::seconds elapsed,
                                       const AppLocalizations& texts)
{
    // The order of the checks sets the priority: missing audio hides everything else, even a
    // running time, and the elapsed time matters only once connectedSince is set.
    if (status.audioUnavailable)
        return texts.pick("无法连接语音", "Couldn't connect audio");
    if (!status.connectedSince)
        return status.ringingSince ? texts.pick("正在呼叫…", "Ringing…") : texts.pick("连接中…", "Connecting…");
    const QString time = formatElapsed(elapsed);
    // Two people are the plain one-to-one case and show only the time; from three on the count
    // comes first, as in "3 participants · 05:12".
    if (status.participantCount < 3)
        return time;
    return QString::number(status.participantCount) + texts.pick(" 人参与", " participants") + QStringLiteral(" · ") +
           time;
}

std::chrono::seconds FloatingCallWindow::elapsedAt(const std::optional<QDateTime>& connectedSince, const QDateTime& now)
{
    if (!connectedSince)
        return std::chrono::seconds(0);
    // secsTo is negative when the connection time lies after `now`, for instance after the wall
    // clock was set back; the line then stays at 00:00.
    return std::chrono::seconds(std::max<qint64>(0, connectedSince->secsTo(now)));
}

FloatingCallBounds FloatingCallWindow::bounds(QSize screen, QMargins padding, int bottomInset)
{
    // The limits are for the card's top-left corner, so its size is taken off the right and
    // bottom. A 400 × 800 screen without padding and with the default inset gives left 12, top 12,
    // right 400 - 176 - 12 = 212 and bottom 800 - 84 - 176 = 540. On a screen too small for the
    // card, right and bottom fall back to the left and top limits.
    FloatingCallBounds result;
    result.left = kMargin;
    result.top = padding.top() + kMargin;
    result.right = std::max(kMargin, screen.width() - kSize - kMargin);
    result.bottom = std::max(result.top, screen.height() - padding.bottom() - bottomInset - kSize);
    return result;
}

QPoint FloatingCallWindow::snapped(QPoint position, QSize screen, const FloatingCallBounds& bounds)
{
    // Compares the centres, with the tie going left: on a screen 400 wide, x = 112 puts the card's
    // centre at 200 and snaps left, x = 113 snaps right. Dividing by 2.0 keeps the half pixel of
    // an odd width.
    const bool rightSide = position.x() + kSize / 2 > screen.width() / 2.0;
    return bounds.clamp({rightSide ? bounds.right : bounds.left, position.y()});
}

namespace {

const QString kTag = QStringLiteral("FloatingCallWindow");

QColor withAlpha(QColor colour, qreal alpha)
{
    colour.setAlphaF(alpha);
    return colour;
}

}  // namespace

QString floatingCallInitial(const QString& name)
{
    for (const QChar c : name) {
        if (!c.isSpace())
            return QString(c).toUpper();
    }
    return QStringLiteral("?");
}

// ---- FloatingCallButton

FloatingCallButton::FloatingCallButton(QWidget* parent) : QAbstractButton(parent)
{
    setFixedSize(kDiameter, kDiameter);
    setCursor(Qt::PointingHandCursor);
    press_ = new QVariantAnimation(this);
    press_->setDuration(kPressMs);
    // The animation is the one writer of pressed_, from 0 at rest to 1 when fully down; scale()
    // and opacity() derive from it, so both change in step.
    connect(press_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        pressed_ = value.toReal();
        update();
    });
    connect(this, &QAbstractButton::pressed, this, [this] { animatePress(true); });
    connect(this, &QAbstractButton::released, this, [this] { animatePress(false); });
    // Colours are read from the theme while painting, so a theme change needs no more than a
    // repaint.
    followTheme(this, [this] { update(); });
}

void FloatingCallButton::setLook(CallIcon icon, Kind kind, const QString& label)
{
    icon_ = icon;
    kind_ = kind;
    setToolTip(label);
    setAccessibleName(label);
    update();
}

void FloatingCallButton::animatePress(bool down)
{
    press_->stop();
    // Starts from the present value, not from 0 or 1, so a release halfway through the press runs
    // back from there without a jump.
    press_->setStartValue(pressed_);
    press_->setEndValue(down ? 1.0 : 0.0);
    press_->start();
}

QColor FloatingCallButton::fillColour() const
{
    const AppThemeColors& colors = themeColorsOf(this);
    switch (kind_) {
    case Kind::destructive: return kCallRed;
    // A highlighted button swaps the theme's text and surface colours between fill and icon, so
    // the two must be changed together with iconColour() to keep the symbol readable.
    case Kind::highlighted: return colors.appBarText;
    case Kind::plain: break;
    }
    return withAlpha(colors.appBarText, 0.08);
}

QColor FloatingCallButton::iconColour() const
{
    const AppThemeColors& colors = themeColorsOf(this);
    switch (kind_) {
    case Kind::destructive: return Qt::white;
    case Kind::highlighted: return colors.surface;
    case Kind::plain: break;
    }
    return colors.appBarText;
}

void FloatingCallButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity());
    // Circle and symbol shrink around the widget's centre while the widget keeps its 38 px, so the
    // layout and the tap area do not move. Halfway through a press the scale is 0.98, the circle
    // 37.24 px wide and the opacity 0.94.
    const qreal d = kDiameter * scale();
    const QRectF circle(QPointF(width() / 2.0 - d / 2, height() / 2.0 - d / 2), QSizeF(d, d));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fillColour());
    painter.drawEllipse(circle);
    const qreal icon = kIconSize * scale();
    paintCallIcon(painter, QRectF(circle.center() - QPointF(icon / 2, icon / 2), QSizeF(icon, icon)), icon_,
                  iconColour());
}

// ---- FloatingCallAvatar

FloatingCallAvatar::FloatingCallAvatar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("floatingCallAvatar"));
    setFixedSize(kSize, kSize);
    letter_ = new QLabel(this);
    letter_->setObjectName(QStringLiteral("floatingCallAvatarLetter"));
    letter_->setGeometry(rect());
    letter_->setAlignment(Qt::AlignCenter);
    letter_->setFont(appFont(20, QFont::DemiBold));
    setThemedStyleSheet(letter_, [](const AppThemeColors& colors) {
        return QStringLiteral("color: %1; background: transparent;").arg(colors.appBarText.name());
    });
    followTheme(this, [this] { update(); });
}

void FloatingCallAvatar::setPerson(const QString& name, const QString& avatarUrl)
{
    letter_->setText(floatingCallInitial(name));
    const QString url = avatarUrl.trimmed();
    // The header calls this on every refresh, at least once a second. Without this check the
    // picture would be thrown away and built again each time; the letter above is updated
    // regardless.
    if (url == url_)
        return;
    url_ = url;
    delete image_;
    image_ = nullptr;
    // A blank URL leaves image_ null, so only the letter is shown.
    if (url.isEmpty())
        return;
    AuthenticatedImageConfig config;
    config.url = url;
    config.width = kSize - 4;
    config.height = kSize - 4;
    config.circular = true;
    image_ = new AuthenticatedImage(config, this);
    // The letter stays visible under it while it loads and when it fails.
    image_->setPlaceholder(new QWidget());
    image_->setErrorView(new QWidget());
    // Two pixels in on each side make 48 - 4 = 44, the size given in the config, and leave the
    // ring painted below uncovered.
    image_->setGeometry(rect().adjusted(2, 2, -2, -2));
    // Needed because a child added to a parent that is already visible stays hidden until it is
    // shown.
    image_->show();
}

void FloatingCallAvatar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppThemeColors& colors = themeColorsOf(this);
    painter.setPen(QPen(withAlpha(colors.appBarText, 0.18), 2));
    painter.setBrush(colors.searchFill);
    // A pen is centred on its path, so the 2 px ring needs a 1 px inset to stay inside the widget
    // instead of being cut off at the edge.
    painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
}

// ---- FloatingCallHeader

class FloatingCallHeader::Ring : public QWidget {
public:
    explicit Ring(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(kRingSize, kRingSize);
        followTheme(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(withAlpha(themeColorsOf(this).appBarText, 0.24), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75));
    }
};

FloatingCallHeader::FloatingCallHeader(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* ring = new Ring(this);
    avatar_ = new FloatingCallAvatar(ring);
    // The avatar is placed by hand rather than by a layout: (58 - 48) / 2 leaves 5 px all round
    // inside the ring.
    avatar_->move((kRingSize - FloatingCallAvatar::kSize) / 2, (kRingSize - FloatingCallAvatar::kSize) / 2);
    column->addWidget(ring, 0, Qt::AlignHCenter);
    column->addSpacing(8);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("floatingCallTitle"));
    // Names come from other people; as plain text, any markup in them is shown literally instead
    // of being interpreted by the label.
    title_->setTextFormat(Qt::PlainText);
    title_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    title_->setWordWrap(true);
    title_->setFont(appFont(14, QFont::Medium));
    // Caps the wrapped label at two lines of its own font, so a long name cannot push the controls
    // down out of the fixed-size card.
    title_->setMaximumHeight(2 * QFontMetrics(title_->font()).lineSpacing());
    column->addWidget(title_);
    column->addSpacing(3);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("floatingCallStatus"));
    status_->setTextFormat(Qt::PlainText);
    status_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    status_->setWordWrap(true);
    status_->setFont(appFont(12));
    status_->setMaximumHeight(2 * QFontMetrics(status_->font()).lineSpacing());
    column->addWidget(status_);
    // The selectors match the object names given above, so those names are part of the styling.
    // The status colour is written as #AARRGGBB because the plain name() would drop its 60 %
    // alpha.
    setThemedStyleSheet(this, [](const AppThemeColors& colors) {
        return QStringLiteral("#floatingCallTitle { color: %1; background: transparent; }"
                              "#floatingCallStatus { color: %2; background: transparent; }")
            .arg(colors.appBarText.name(), withAlpha(colors.appBarText, 0.6).name(QColor::HexArgb));
    });
}

void FloatingCallHeader::set(const QString& title, const QString& avatarUrl, const QString& statusLine)
{
    avatar_->setPerson(title, avatarUrl);
    // Two lines at most, the second one cut short.
    const QFontMetrics metrics(title_->font());
    // The text budget is two label widths less one average character, which allows for space lost
    // where the first line wraps. In the 176 px card with 12 px margins the label is 152 wide, so
    // the budget is 304 minus that character. The lower limit of 1 covers a label without any
    // width.
    const int width = std::max(1, title_->width());
    title_->setText(metrics.elidedText(title, Qt::ElideRight, 2 * width - metrics.averageCharWidth()));
    status_->setText(statusLine);
}

// ---- FloatingCallControls

FloatingCallControls::FloatingCallControls(std::function<void()> onMute, std::function<void()> onSpeaker,
                                           std::function<void()> onEnd, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    mute_ = new FloatingCallButton(this);
    mute_->setObjectName(QStringLiteral("floatingCallMute"));
    speaker_ = new FloatingCallButton(this);
    speaker_->setObjectName(QStringLiteral("floatingCallSpeaker"));
    end_ = new FloatingCallButton(this);
    end_->setObjectName(QStringLiteral("floatingCallEnd"));
    const std::pair<FloatingCallButton*, std::function<void()>> actions[] = {
        {mute_, std::move(onMute)}, {speaker_, std::move(onSpeaker)}, {end_, std::move(onEnd)}};
    for (const auto& [button, action] : actions) {
        // Equal stretch gives each button a third of the row, and the alignment centres it there
        // at its fixed size.
        row->addWidget(button, 1, Qt::AlignCenter);
        // The action is copied into the lambda because the array it comes from ends with the
        // constructor. An empty function makes the button do nothing.
        connect(button, &QAbstractButton::clicked, this, [action = action] {
            if (action)
                action();
        });
    }
}

void FloatingCallControls::setState(bool muted, bool speakerOn, const AppLocalizations& texts)
{
    using Kind = FloatingCallButton::Kind;
    // Symbol, look and label are set together from the state passed in, so the buttons keep no
    // state of their own and cannot drift from the call.
    mute_->setLook(muted ? CallIcon::microphoneOff : CallIcon::microphone, muted ? Kind::highlighted : Kind::plain,
                   muted ? texts.pick("取消静音", "Unmute") : texts.pick("静音", "Mute"));
    speaker_->setLook(speakerOn ? CallIcon::speaker : CallIcon::speakerQuiet,
                      speakerOn ? Kind::highlighted : Kind::plain,
                      speakerOn ? texts.pick("扬声器已关闭", "Speaker off") : texts.pick("扬声器已开启", "Speaker on"));
    end_->setLook(CallIcon::callEnd, Kind::destructive, texts.pick("结束通话", "End call"));
}

// ---- OneToOneFloatingWindow

namespace {

// The small open-in-full icon in the card's corner.
class OpenInFullButton : public QAbstractButton {
public:
    explicit OpenInFullButton(QWidget* parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("floatingCallOpen"));
        setFixedSize(24, 24);
        setCursor(Qt::PointingHandCursor);
        followTheme(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The 16 px symbol sits in the middle of the 24 px button, leaving a 4 px margin that
        // still takes clicks.
        paintCallIcon(painter, QRectF(4, 4, 16, 16), CallIcon::openInFull,
                      withAlpha(themeColorsOf(this).appBarText, 0.7));
    }
};

}  // namespace

// `host` becomes the Qt parent and so owns the card. A null clock falls back to the shared system
// clock; a given one drives both the ticks and the elapsed time.
FloatingCallCard::FloatingCallCard(QWidget* host, const QString& objectName, std::shared_ptr<Clock> clock)
    : QFrame(host), host_(host), clock_(clock ? std::move(clock) : SystemClock::shared())
{
    setObjectName(objectName);
    setFixedSize(FloatingCallWindow::kSize, FloatingCallWindow::kSize);
    // The #name selector limits surface and border to the card itself; a bare rule would be
    // inherited by the labels and buttons inside it. objectName must therefore match the name set
    // above.
    setThemedStyleSheet(this, [objectName](const AppThemeColors& colors) {
        return QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 26px; }")
            .arg(objectName, colors.surface.name(), colors.line.name());
    });
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 6);
    shadow->setColor(QColor(0, 0, 0, 50));
    setGraphicsEffect(shadow);
    followTheme(this, [this] { refresh(); });
    move_ = new QPropertyAnimation(this, "pos", this);
    move_->setDuration(250);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The second control point lies above 1, so the card runs slightly past its target and settles
    // back. During that time pos() may lie outside the bounds while position_ already holds the
    // final place.
    curve.addCubicBezierSegment(QPointF(0.175, 0.885), QPointF(0.32, 1.275), QPointF(1, 1));
    move_->setEasingCurve(curve);
    if (host_)
        host_->installEventFilter(this);
}

// Defined here because the header only forward-declares ClockTimer, and destroying the unique_ptr
// needs the complete type.
FloatingCallCard::~FloatingCallCard() = default;

void FloatingCallCard::start()
{
    position_ = FloatingCallWindow::firstPosition(currentBounds());
    QFrame::move(position_);
    // Fills in the contents before show(), so the card never appears empty. tick() reaches the
    // virtual refresh(), which in a constructor resolves to the class under construction; start()
    // must therefore be called from the class that implements it.
    tick();
    show();
    raise();
}

QDateTime FloatingCallCard::wallNow() const
{
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(clock_->wallNow()).count(), Qt::UTC);
}

FloatingCallBounds FloatingCallCard::currentBounds() const
{
    // The host counts as free of padding, with the default bottom inset. Without a host the size
    // is invalid, and all limits collapse to (12, 12).
    return FloatingCallWindow::bounds(host_ ? host_->size() : QSize(), QMargins());
}

void FloatingCallCard::place(QPoint position, bool animated)
{
    // position_ takes the target at once, even when the move is animated, so it stays the
    // reference for later clamping and dragging.
    position_ = currentBounds().clamp(position);
    // A running animation would go on writing the position and undo a direct move.
    move_->stop();
    if (!animated) {
        QFrame::move(position_);
        return;
    }
    move_->setStartValue(pos());
    move_->setEndValue(position_);
    move_->start();
}

void FloatingCallCard::tick()
{
    refresh();
    // Each tick arms the next one and keeps its handle in timer_, so the refresh goes on for as
    // long as the card lives.
    timer_ = clock_->start(std::chrono::seconds(1), [this] { tick(); });
}

bool FloatingCallCard::eventFilter(QObject* watched, QEvent* event)
{
    // Watches the host's size so the card stays reachable: when the host narrows from 400 to 300
    // px, the right limit drops from 212 to 112 and a card there follows without animation.
    // Raising it keeps it above pages laid out later. The event is passed on, not consumed.
    if (watched == host_ && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
        place(position_, false);
        raise();
    }
    return QFrame::eventFilter(watched, event);
}

// Plain widgets and labels ignore presses by default, so a press on the name or status line
// arrives here too, while the buttons keep theirs.
void FloatingCallCard::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QFrame::mousePressEvent(event);
    pressed_ = true;
    dragging_ = false;
    // Global coordinates are used because the card moves under the pointer, and local ones would
    // shift along with it.
    dragStart_ = event->globalPosition().toPoint();
    dragOrigin_ = position_;
    move_->stop();
}

void FloatingCallCard::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressed_)
        return QFrame::mouseMoveEvent(event);
    const QPoint moved = event->globalPosition().toPoint() - dragStart_;
    // A press that wanders a little is still a tap.
    if (!dragging_ && moved.manhattanLength() < QApplication::startDragDistance())
        return;
    // Stays set until the release, so moving back to the starting point does not turn the drag
    // into a tap.
    dragging_ = true;
    // Measured from the start of the drag, not from the last event: a pointer that ran past a
    // limit has to come back the same distance before the card moves again.
    place(dragOrigin_ + moved, false);
}

void FloatingCallCard::mouseReleaseEvent(QMouseEvent* event)
{
    if (!pressed_ || event->button() != Qt::LeftButton)
        return QFrame::mouseReleaseEvent(event);
    pressed_ = false;
    if (dragging_) {
        dragging_ = false;
        // Snaps from the clamped position_, so the height reached in the drag is kept and only the
        // side changes, with animation.
        place(FloatingCallWindow::snapped(position_, host_ ? host_->size() : QSize(), currentBounds()), true);
        return;
    }
    tapped();
}

namespace {

std::shared_ptr<Clock> clockOf(const ActiveCallSession& session)
{
    const std::shared_ptr<VoiceCall>& call = session.call();
    return call ? call->dependencies().clock : nullptr;
}

}  // namespace

// The session must not be null, since its clock is read before the body runs. The card itself
// keeps only a weak pointer and so does not prolong the session's life.
OneToOneFloatingWindow::OneToOneFloatingWindow(std::shared_ptr<ActiveCallSession> session, QWidget* host)
    : FloatingCallCard(host, QStringLiteral("floatingCallWindow"), clockOf(*session)), session_(session)
{
    const std::shared_ptr<VoiceCall>& call = session->call();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(0);
    header_ = new FloatingCallHeader(this);
    column->addWidget(header_);
    column->addStretch(1);

    // The button callbacks lock this on each click; a session that has gone in the meantime makes
    // the click do nothing.
    const std::weak_ptr<ActiveCallSession> weak = session;
    controls_ = new FloatingCallControls(
        [weak] {
            if (const auto s = weak.lock(); s && s->call())
                startDetached(s->call()->toggleMute(!s->call()->muted()), kTag, QStringLiteral("mute"));
        },
        [weak] {
            if (const auto s = weak.lock(); s && s->call())
                s->call()->toggleSpeaker();
        },
        [weak] {
            if (const auto s = weak.lock())
                startDetached(s->end(), kTag, QStringLiteral("end"));
        },
        this);
    column->addWidget(controls_);
    open_ = new OpenInFullButton(this);
    // Placed outside the layout, at x = 176 - 8 - 24 = 144. It overlaps the header's area, and
    // being created after the header puts it on top, where it receives the clicks.
    open_->move(FloatingCallWindow::kSize - 8 - open_->width(), 8);
    connect(open_, &QAbstractButton::clicked, this, [weak] {
        if (const auto s = weak.lock())
            s->restoreFromMinimized();
    });
    // Shows a change such as muting at once instead of at the next tick. With `this` as context
    // the connection ends with the card.
    if (call)
        connect(call.get(), &VoiceCall::changed, this, [this] { refresh(); });
    start();
}

OneToOneFloatingWindow::~OneToOneFloatingWindow() = default;

void OneToOneFloatingWindow::refresh()
{
    const std::shared_ptr<ActiveCallSession> session = session_.lock();
    // Without a session or call the card keeps its last contents until it is removed.
    if (!session || !session->call())
        return;
    const VoiceCall& call = *session->call();
    const AppLocalizations texts = appTextsOf(this);
    FloatingCallWindow::Status status;
    status.connectedSince = call.connectedAt();
    // statusLine() only asks whether ringingSince is set, so the present time serves as the mark.
    // The count of 2 below keeps the participant text off this card.
    if (call.status() == VoiceCallStatus::ringing)
        status.ringingSince = wallNow();
    status.audioUnavailable = call.noLocalAudio();
    status.participantCount = 2;
    header_->set(
        userDisplayName(session->peer()), session->peer()->avatarUrl,
        FloatingCallWindow::statusLine(status, FloatingCallWindow::elapsedAt(call.connectedAt(), wallNow()), texts));
    controls_->setState(call.muted(), call.speakerOn(), texts);
    open_->setToolTip(texts.pick("打开通话", "Open call"));
    open_->setAccessibleName(open_->toolTip());
}

namespace {

// Pairs sessions with their cards. The session pointer serves only as a key and is not
// dereferenced; the QPointer turns null when a card is destroyed together with its host.
class WidgetCallOverlayHost : public CallOverlayHost {
public:
    void insertFloatingWindow(ActiveCallSession& session, QObject* navigator) override
    {
        // Removing first keeps it to one card per session, and also clears the old card when no
        // host is found below.
        removeFloatingWindow(session);
        QWidget* host = overlayHostFor(navigator);
        if (!host)
            return;
        // shared_from_this() requires the session to be owned by a shared_ptr. The host widget
        // owns the new card; the list only observes it.
        windows_.append({&session, new OneToOneFloatingWindow(session.shared_from_this(), host)});
    }
    void removeFloatingWindow(ActiveCallSession& session) override
    {
        for (auto it = windows_.begin(); it != windows_.end();) {
            if (it->first == &session) {
                // Deferred deletion lets a click handler of the card itself finish when that click
                // led to its removal.
                if (it->second)
                    it->second->deleteLater();
                it = windows_.erase(it);
            } else {
                ++it;
            }
        }
    }
    void pushCallScreen(ActiveCallSession& session, QObject* navigator) override
    {
        CallStartArgs args;
        args.peer = session.peer();
        args.conversationId = session.conversationId();
        args.callType = session.callType();
        // Hands the existing session to the call page along with the peer and call type, as
        // CallStartArgs, the type the "call" page builder reads from the route.
        args.runningSession = session.shared_from_this();
        auto* router = qobject_cast<AppRouter*>(navigator);
        if (router)
            startDetached(discard(router->push(QStringLiteral("/call"), QVariant::fromValue(args))), kTag,
                          QStringLiteral("restore"));
        else
            startDetached(discard(pushRoute(QStringLiteral("/call"), QVariant::fromValue(args))), kTag,
                          QStringLiteral("restore"));
    }

private:
    // Drops the page's result so the push can run as a detached void task. Taking the task by
    // value keeps it alive in the coroutine frame until the page closes.
    static QCoro::Task<void> discard(QCoro::Task<QVariant> push) { co_await std::move(push); }
    QList<QPair<ActiveCallSession*, QPointer<OneToOneFloatingWindow>>> windows_;
};

}  // namespace

void installCallOverlayHost()
{
    // A function-local static lives until the program ends, so the registered pointer stays valid,
    // and calling this again registers the same object.
    static WidgetCallOverlayHost host;
    setCallOverlayHost(&host);
}

}  // namespace quillo

/*
 * Shows a running group call as a banner with a title, a stack of avatars, a pulsing dot, a
 * subtitle with the elapsed time and a Join or Return button. setConfig is the way in for new
 * values: apply fills the child widgets, applyColors starts a fade, and onCallReplaced restarts
 * the one-second ticker if needed. Two animations run apart from each other, one for the dot's
 * opacity and one for colours; the widgets are given the blended colours in shown_, not the
 * target. Without a call the banner reports a size of zero.
 */
#include "lib/group_calls/views/ongoing_group_call_banner.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/user_avatar.h"
#include "lib/base/clock.h"
#include "lib/calls/views/call_visuals.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace quillo {
namespace {

constexpr qint64 kLongestElapsed = 359'999;  // 5999:59
constexpr int kButtonHeight = 32;

QColor mix(const QColor& from, const QColor& to, double t)
{
    // Each channel, alpha included, moves linearly and is rounded: from 255 to 55 at 0.1 gives
    // 235. At 0 and 1 the result is exactly the one or the other colour.
    const auto channel = [t](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * t)); };
    return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()), channel(from.blue(), to.blue()),
                  channel(from.alpha(), to.alpha()));
}

QDateTime wallTime(const Clock& clock)
{
    // The time is cut to whole milliseconds in UTC; the elapsed time is a difference of instants,
    // so the zone of the other value does not matter.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock.wallNow()).count();
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

}  // namespace

// ---------------------------------------------------------------- avatar stack

// One place of the stack: a disc of the banner's background holding either
// an avatar or the count of the people beyond the third.
class OngoingCallAvatarStack::Ring : public QWidget {
public:
    Ring(QColor background, std::optional<QString> badge, QWidget* parent)
        : QWidget(parent), background_(std::move(background)), badge_(std::move(badge))
    {
        setFixedSize(kRing, kRing);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setBackground(const QColor& background)
    {
        // A colour fade sends a colour for each step, so an equal one is dropped without a
        // repaint.
        if (background == background_)
            return;
        background_ = background;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(background_);
        painter.drawEllipse(QRectF(rect()));
        if (!badge_)
            return;
        // The 2 pixels left outside show the banner's colour and set the badge off from the avatar
        // it overlaps.
        const QRectF disc = QRectF(rect()).adjusted(2, 2, -2, -2);
        painter.setBrush(themeColorsOf(this).primary);
        painter.drawEllipse(disc);
        painter.setPen(Qt::white);
        painter.setFont(appFont(8, QFont::DemiBold));
        painter.drawText(disc, Qt::AlignCenter, *badge_);
    }

private:
    QColor background_;
    std::optional<QString> badge_;
};

OngoingCallAvatarStack::OngoingCallAvatarStack(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ongoingCallAvatarStack"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

int OngoingCallAvatarStack::placesFor(int participants)
{
    // Three avatars and one badge at most. Four people already use the badge: the fourth place
    // reads +1 and does not show the fourth face.
    return std::clamp(participants, 0, 4);
}

int OngoingCallAvatarStack::widthFor(int participants)
{
    const int places = placesFor(participants);
    // Places overlap, so each but the last adds only kStep: three people take 2 * kStep + kRing.
    // With nobody the formula would leave kRing - kStep, hence the separate 0.
    return places == 0 ? 0 : (places - 1) * kStep + kRing;
}

std::optional<QString> OngoingCallAvatarStack::badgeText() const
{
    return badge_;
}

QSize OngoingCallAvatarStack::sizeHint() const
{
    return {widthFor(static_cast<int>(participants_.size())), kHeight};
}

void OngoingCallAvatarStack::setParticipants(const QList<UserSummary>& participants, const QColor& background)
{
    background_ = background;
    // During a fade this runs for each step with the same people, and recolouring the rings avoids
    // building every avatar again. The count test makes sure that places_ really belongs to this
    // list.
    if (participants == participants_ && places_.size() == placesFor(static_cast<int>(participants.size()))) {
        for (Ring* ring : places_)
            ring->setBackground(background);
        return;
    }
    participants_ = participants;
    rebuild();
}

void OngoingCallAvatarStack::rebuild()
{
    // The avatars are children of the rings and go with them, so avatars_ is just cleared;
    // deleting its entries as well would delete them twice.
    qDeleteAll(places_);
    places_.clear();
    avatars_.clear();
    badge_.reset();
    const int count = static_cast<int>(participants_.size());
    const int places = placesFor(count);
    const int top = (kHeight - kRing) / 2;
    // Created left to right, so that each place covers the one before it.
    for (int i = 0; i < places; ++i) {
        std::optional<QString> badge;
        if (i == 3) {
            // Reached only with four or more people: six give +3 after the three faces shown.
            badge = QStringLiteral("+") + QString::number(count - 3);
            badge_ = badge;
        }
        auto* ring = new Ring(background_, badge, this);
        ring->move(i * kStep, top);
        if (!badge) {
            const UserSummary& user = participants_.at(i);
            UserAvatarConfig avatar;
            avatar.name = userProfileName(user);
            if (!user->avatarUrl.isEmpty())
                avatar.avatarUrl = user->avatarUrl;
            avatar.size = kAvatar;
            avatar.deleted = user->deleted;
            auto* face = new UserAvatar(avatar, ring);
            face->setAttribute(Qt::WA_TransparentForMouseEvents);
            face->move((kRing - kAvatar) / 2, (kRing - kAvatar) / 2);
            avatars_.append(face);
        }
        ring->show();
        places_.append(ring);
    }
    updateGeometry();
}

// ---------------------------------------------------------------- banner parts

// Text on at most a given number of lines, the last one ending in an
// ellipsis when the text does not fit.
class OngoingGroupCallBanner::Text : public QWidget {
public:
    Text(int maxLines, QFont font, QWidget* parent) : QWidget(parent), maxLines_(maxLines)
    {
        setFont(font);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // Only text that may wrap has a height that depends on its width.
        policy.setHeightForWidth(maxLines > 1);
        setSizePolicy(policy);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void setText(const QString& text)
    {
        // The ticker sets the subtitle each second; equal text returns here and costs neither a
        // layout pass nor a repaint.
        if (text == text_)
            return;
        text_ = text;
        setAccessibleName(text);
        updateGeometry();
        update();
    }
    const QString& text() const { return text_; }
    void setColor(const QColor& color)
    {
        color_ = color;
        update();
    }

    QStringList linesFor(int width) const
    {
        // Lays the text out line by line until it ends or maxLines_ is reached. Painting and
        // heightForWidth both use this result, so the space reserved and the lines drawn agree for
        // a given width. Empty text or no width gives no lines.
        QStringList lines;
        if (text_.isEmpty() || width <= 0)
            return lines;
        const QFontMetrics metrics(font());
        QTextLayout layout(text_, font());
        layout.beginLayout();
        while (lines.size() < maxLines_) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            const int end = line.textStart() + line.textLength();
            // This is the last line allowed and text is left over: everything from this line's
            // start is elided, so with two lines the first stays whole and the second ends in the
            // ellipsis.
            if (lines.size() == maxLines_ - 1 && end < text_.size()) {
                lines << metrics.elidedText(text_.mid(line.textStart()), Qt::ElideRight, width);
                break;
            }
            // A single word wider than the line is not broken by word wrap, so the layout can end
            // here while the text still overflows; eliding handles that too.
            if (maxLines_ == 1) {
                lines << metrics.elidedText(text_, Qt::ElideRight, width);
                break;
            }
            lines << text_.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        return lines;
    }

    bool hasHeightForWidth() const override { return maxLines_ > 1; }
    int heightForWidth(int width) const override
    {
        // Empty text still counts as one line, so the height does not collapse.
        const int lines = std::max<int>(1, static_cast<int>(linesFor(width).size()));
        return lines * QFontMetrics(font()).lineSpacing();
    }
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        // One pixel more than the advance, which is rounded, so that text given exactly its hint
        // is not elided.
        return {metrics.horizontalAdvance(text_) + 1, metrics.lineSpacing()};
    }
    QSize minimumSizeHint() const override
    {
        const QFontMetrics metrics(font());
        // A minimum of three ellipses lets the layout shrink the text and have it elided instead
        // of forcing the banner wider.
        return {metrics.horizontalAdvance(QStringLiteral("…")) * 3, metrics.lineSpacing()};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(color_);
        const int spacing = QFontMetrics(font()).lineSpacing();
        int y = 0;
        for (const QString& line : linesFor(width())) {
            painter.drawText(QRect(0, y, width(), spacing), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += spacing;
        }
    }

private:
    int maxLines_;
    QString text_;
    QColor color_;
};

// The square at the start: a camera for a video call, else a handset.
class OngoingGroupCallBanner::Tile : public QWidget {
public:
    explicit Tile(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(kTile, kTile);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void set(bool video, const QColor& color)
    {
        video_ = video;
        color_ = color;
        update();
    }
    bool video() const { return video_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_);
        painter.drawRoundedRect(QRectF(rect()), 9, 9);
        paintCallIcon(painter, QRectF(7, 7, 18, 18), video_ ? CallIcon::camera : CallIcon::call, Qt::white);
    }

private:
    bool video_ = false;
    QColor color_;
};

class OngoingGroupCallBanner::Dot : public QWidget {
public:
    explicit Dot(OngoingGroupCallBanner* banner, QWidget* parent) : QWidget(parent), banner_(banner)
    {
        setFixedSize(kDot, kDot);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // Opacity and colour are read from the banner at paint time, so an animation step needs no
        // more than a repaint of the dot.
        painter.setOpacity(banner_->dotOpacity());
        painter.setBrush(banner_->shownColors().dot);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    OngoingGroupCallBanner* banner_;
};

// Join or Return as a filled pill; the spinner takes the text's place.
class OngoingGroupCallBanner::Button : public QPushButton {
public:
    explicit Button(QWidget* parent) : QPushButton(parent), font_(appFont(13, QFont::DemiBold))
    {
        setFixedHeight(kButtonHeight);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }
    void setLabel(const QString& label)
    {
        label_ = label;
        setText(label);
        setAccessibleName(label);
        updateGeometry();
    }
    void setColors(const QColor& fill, const QColor& text)
    {
        fill_ = fill;
        textColor_ = text;
        update();
    }
    void setBusy(bool busy)
    {
        // This only leaves out the label; apply() disables the button and shows the spinner.
        busy_ = busy;
        update();
    }
    void setSpinner(QWidget* spinner) { spinner_ = spinner; }
    QSize sizeHint() const override
    {
        // A label 50 wide gives 82; one 20 wide would give 52 and is raised to 64.
        const int width = QFontMetrics(font_).horizontalAdvance(label_) + 32;
        return {std::max(width, 64), kButtonHeight};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QPushButton::resizeEvent(event);
        if (spinner_)
            spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill_);
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        if (busy_)
            return;
        painter.setPen(textColor_);
        // Its own font: the app's style sheet sizes every push button.
        painter.setFont(font_);
        painter.drawText(rect(), Qt::AlignCenter, label_);
    }

private:
    QFont font_;
    QString label_;
    QColor fill_;
    QColor textColor_;
    bool busy_ = false;
    QWidget* spinner_ = nullptr;
};

// ---------------------------------------------------------------- banner

OngoingGroupCallBanner::OngoingGroupCallBanner(OngoingGroupCallBannerConfig config, Clock* clock, QWidget* parent)
    : QWidget(parent), config_(std::move(config)), clock_(clock ? clock : &appClock()), pulse_(kPulseMs),
      colorChange_(kColorChangeMs)
{
    setObjectName(QStringLiteral("ongoingGroupCallBanner"));
    setAccessibleName(QStringLiteral("ongoingGroupCallBanner"));
    setCursor(Qt::PointingHandCursor);
    // Must be set before apply(), whose subtitle reads it. A null clock argument was replaced by
    // appClock(), so clock_ can be dereferenced.
    now_ = wallTime(*clock_);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(10);
    tile_ = new Tile(this);
    tile_->setObjectName(QStringLiteral("ongoingGroupCallTile"));
    row->addWidget(tile_, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    title_ = new Text(2, appFont(14, QFont::DemiBold), this);
    title_->setObjectName(QStringLiteral("ongoingGroupCallTitle"));
    column->addWidget(title_);
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    stack_ = new OngoingCallAvatarStack(this);
    line->addWidget(stack_, 0, Qt::AlignVCenter);
    dot_ = new Dot(this, this);
    dot_->setObjectName(QStringLiteral("ongoingGroupCallDot"));
    line->addWidget(dot_, 0, Qt::AlignVCenter);
    subtitle_ = new Text(1, appFont(12), this);
    subtitle_->setObjectName(QStringLiteral("ongoingGroupCallSubtitle"));
    line->addWidget(subtitle_, 1, Qt::AlignVCenter);
    column->addLayout(line);
    row->addLayout(column, 1);

    button_ = new Button(this);
    button_->setObjectName(QStringLiteral("ongoingGroupCallAction"));
    spinner_ = new ActivitySpinner(kSpinner, 2, button_);
    spinner_->setObjectName(QStringLiteral("ongoingGroupCallSpinner"));
    spinner_->hide();
    button_->setSpinner(spinner_);
    row->addWidget(button_, 0, Qt::AlignVCenter);
    connect(button_, &QPushButton::clicked, this, [this] { runAction(); });

    connect(&pulse_, &AnimationController::valueChanged, dot_, qOverload<>(&QWidget::update));
    connect(&colorChange_, &AnimationController::valueChanged, this, [this](double v) { onColorValue(v); });
    new TextsWatcher(this, [this] { apply(); });
    followTheme(this, [this] { applyColors(false); });

    // Colours come first because apply() hands shown_ to the tile and the stack. Both calls need
    // every child widget created above.
    applyColors(false);
    apply();
    restartTicker();
}

OngoingGroupCallBanner::~OngoingGroupCallBanner()
{
    // The tick callback captures this, so its handle is released while the members it uses still
    // exist.
    ticker_.reset();
}

void OngoingGroupCallBanner::setConfig(OngoingGroupCallBannerConfig config)
{
    const std::optional<ActiveCallSummary> previous = config_.call;
    config_ = std::move(config);
    // apply() still uses the colours on screen, and applyColors then fades from those to the new
    // ones.
    apply();
    applyColors(true);
    onCallReplaced(previous);
}

void OngoingGroupCallBanner::onCallReplaced(const std::optional<ActiveCallSummary>& previous)
{
    // A new participant list alone leaves the ticker running, so its one-second rhythm is not
    // disturbed. Only a call that came or went, or another connect time, restarts it.
    const bool presenceChanged = previous.has_value() != config_.call.has_value();
    const bool connectedChanged = previous && config_.call && previous->connectedAt != config_.call->connectedAt;
    if (presenceChanged || connectedChanged)
        restartTicker();
}

void OngoingGroupCallBanner::restartTicker()
{
    // Released before the test, so the ticking also ends when the call or its connect time is
    // gone.
    ticker_.reset();
    if (!config_.call || !config_.call->connectedAt)
        return;
    setNow();
    scheduleTick();
}

void OngoingGroupCallBanner::scheduleTick()
{
    // Each start covers one tick, and the tick asks for the next, so the chain goes on until
    // ticker_ is reset.
    ticker_ = clock_->start(std::chrono::seconds(1), [this] {
        setNow();
        scheduleTick();
    });
}

void OngoingGroupCallBanner::setNow()
{
    now_ = wallTime(*clock_);
    applySubtitle();
}

QString OngoingGroupCallBanner::elapsedText(qint64 seconds)
{
    // Minutes are not split into hours: 75 seconds give 01:15 and 6000 give 100:00, as padding to
    // two digits cuts nothing off. A start in the future, a negative value, shows 00:00.
    const qint64 held = std::clamp<qint64>(seconds, 0, kLongestElapsed);
    const auto two = [](qint64 value) { return QString::number(value).rightJustified(2, QLatin1Char('0')); };
    return two(held / 60) + QStringLiteral(":") + two(held % 60);
}

QString OngoingGroupCallBanner::subtitle(qsizetype participants, const std::optional<QDateTime>& connectedAt,
                                         const QDateTime& now, const AppLocalizations& texts)
{
    QString text;
    if (texts.isChinese())
        text = QString::number(participants) + QStringLiteral(" 位参与者");
    else
        text = participants == 1 ? QStringLiteral("1 participant")
                                 : QString::number(participants) + QStringLiteral(" participants");
    // Without a valid connect time the count stands alone. With 3 people and 125,900 ms the
    // English text is 3 participants · 02:05.
    if (connectedAt && connectedAt->isValid()) {
        // Whole seconds, the part of a second dropped as the clock's shows it.
        const qint64 seconds = connectedAt->msecsTo(now) / 1000;
        text += QStringLiteral(" · ") + elapsedText(seconds);
    }
    return text;
}

OngoingGroupCallBanner::Colors OngoingGroupCallBanner::colorsFor(bool inCall, const QWidget* widget)
{
    const AppThemeColors& theme = themeColorsOf(widget);
    const bool dark = isDarkTheme(widget);
    // The accent colours the tile and tints the page background, by a fifth in the dark theme and
    // a tenth in the light one.
    const QColor accent = inCall ? kCallGreen : theme.primary;
    Colors colors;
    colors.background = mix(theme.pageBackground, accent, dark ? 0.20 : 0.10);
    colors.tile = accent;
    colors.dot = inCall ? kCallGreen : kCallRed;
    if (inCall) {
        colors.button = dark ? QColor(0x3A, 0x3D, 0x44) : QColor(0xE6, 0xE8, 0xEC);
        colors.buttonText = theme.appBarText;
    } else {
        colors.button = theme.primary;
        colors.buttonText = theme.onPrimary;
    }
    return colors;
}

QPushButton* OngoingGroupCallBanner::actionButton() const
{
    return button_;
}

QWidget* OngoingGroupCallBanner::tile() const
{
    return tile_;
}

QWidget* OngoingGroupCallBanner::dot() const
{
    return dot_;
}

QString OngoingGroupCallBanner::title() const
{
    return title_->text();
}

QString OngoingGroupCallBanner::subtitleText() const
{
    return subtitle_->text();
}

// With pulse_ at 0 this is 1.0, at 0.5 it is 0.675 and at 1 it is 0.35, so the dot stays visible.
double OngoingGroupCallBanner::dotOpacity() const
{
    // From full to a faint glow and back.
    return 1.0 - 0.65 * pulse_.value();
}

void OngoingGroupCallBanner::apply()
{
    const AppLocalizations texts = appTextsOf(this);
    // The type is compared in upper case, so video and VIDEO are the same; no call counts as
    // voice.
    const bool video = config_.call && config_.call->type.toUpper() == QLatin1String("VIDEO");
    // Being in the call wins over the kind of call in the title, while the tile still shows the
    // camera or handset.
    if (config_.inCall)
        title_->setText(texts.pick("你正在通话中", "You're in the call"));
    else if (video)
        title_->setText(texts.pick("群组视频通话", "Group video call"));
    else
        title_->setText(texts.pick("群组语音通话", "Group voice call"));
    tile_->set(video, shown_.tile);
    button_->setLabel(config_.inCall ? texts.pick("返回", "Return") : texts.pick("加入", "Join"));
    button_->setBusy(config_.busy);
    button_->setEnabled(!config_.busy);
    // Centred here too, as the button's size may not have changed and then no resize event comes.
    spinner_->move((button_->width() - kSpinner) / 2, (button_->height() - kSpinner) / 2);
    spinner_->setVisible(config_.busy);
    stack_->setParticipants(config_.participants, shown_.background);
    // Without a call the banner is an empty box.
    const bool shown = config_.call.has_value();
    // Hidden widgets take no room in the layout, and the margins go to zero with them.
    for (QWidget* part : std::initializer_list<QWidget*>{tile_, title_, stack_, dot_, subtitle_, button_})
        part->setVisible(shown);
    layout()->setContentsMargins(shown ? QMargins(16, 10, 16, 10) : QMargins());
    applySubtitle();
    updateGeometry();
}

void OngoingGroupCallBanner::applySubtitle()
{
    std::optional<QDateTime> connectedAt;
    if (config_.call)
        connectedAt = config_.call->connectedAt;
    subtitle_->setText(subtitle(config_.participants.size(), connectedAt, now_, appTextsOf(this)));
}

void OngoingGroupCallBanner::applyColors(bool animate)
{
    const Colors target = colorsFor(config_.inCall, this);
    // The first colours, and those of a theme change, are set at once. With from_ equal to to_ any
    // value of the blend gives the target.
    if (!animate || !colorsKnown_) {
        colorsKnown_ = true;
        colorChange_.stop();
        from_ = to_ = target;
        onColorValue(1.0);
        return;
    }
    // A fade towards the same colours goes on undisturbed instead of starting over.
    if (target == to_)
        return;
    // Starting from shown_ and not from the old target avoids a jump when a fade is interrupted
    // halfway.
    from_ = shown_;
    to_ = target;
    colorChange_.reset();
    colorChange_.start(AnimationController::Mode::Once);
}

void OngoingGroupCallBanner::onColorValue(double value)
{
    shown_.background = mix(from_.background, to_.background, value);
    shown_.tile = mix(from_.tile, to_.tile, value);
    shown_.dot = mix(from_.dot, to_.dot, value);
    shown_.button = mix(from_.button, to_.button, value);
    shown_.buttonText = mix(from_.buttonText, to_.buttonText, value);
    const AppThemeColors& theme = themeColorsOf(this);
    title_->setColor(theme.appBarText);
    subtitle_->setColor(theme.secondaryText);
    tile_->set(tile_->video(), shown_.tile);
    button_->setColors(shown_.button, shown_.buttonText);
    spinner_->setColor(shown_.buttonText);
    // The people are the ones apply() has already set, so this takes the stack's short way and
    // just recolours the rings.
    stack_->setParticipants(config_.participants, shown_.background);
    dot_->update();
    update();
}

bool OngoingGroupCallBanner::hasHeightForWidth() const
{
    // Without a call this and the three size methods below report false or zero, so a layout is
    // asked for no room even though the banner itself is not hidden.
    return config_.call.has_value() && QWidget::hasHeightForWidth();
}

int OngoingGroupCallBanner::heightForWidth(int width) const
{
    return config_.call ? QWidget::heightForWidth(width) : 0;
}

QSize OngoingGroupCallBanner::sizeHint() const
{
    return config_.call ? QWidget::sizeHint() : QSize(0, 0);
}

QSize OngoingGroupCallBanner::minimumSizeHint() const
{
    return config_.call ? QWidget::minimumSizeHint() : QSize(0, 0);
}

void OngoingGroupCallBanner::runAction()
{
    // Both the button and a tap on the banner end up here. The disabled button stops only its own
    // clicks, so busy is tested again.
    if (config_.busy || !config_.call)
        return;
    // A copy: the action may hand the banner new values.
    const std::function<void()> tap = config_.onTap;
    if (tap)
        tap();
}

void OngoingGroupCallBanner::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    // The texts, tile, dot and avatars let mouse events through, so a tap on them arrives here. A
    // release outside the banner does nothing, as with a button.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        runAction();
}

void OngoingGroupCallBanner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    pulse_.start(AnimationController::Mode::RepeatReverse);
}

void OngoingGroupCallBanner::hideEvent(QHideEvent* event)
{
    // A banner nobody sees keeps no frame clock busy.
    pulse_.stop();
    QWidget::hideEvent(event);
}

void OngoingGroupCallBanner::paintEvent(QPaintEvent*)
{
    if (!config_.call)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), shown_.background);
    painter.fillRect(QRect(0, height() - 1, width(), 1), themeColorsOf(this).line);
}

}  // namespace quillo

/*
 * Draws and measures the shared pieces of the meeting banners: line-limited text, the meeting
 * tile, a stack of avatars and two button looks over one base. Measuring and painting both take
 * their lines from linesOf, so they break a string at the same places. The button base holds the
 * action, the loading state and the spinner; a subclass's paintEvent picks fill and ink, then
 * passes the ink to refreshSpinner and paintLabel. Theme colours are read while painting, so a
 * theme change needs just a repaint.
 */
#include "lib/meetings/views/meeting_banner_parts.h"

#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/user_avatar.h"
#include "lib/meetings/views/meeting_room_widgets.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <cmath>

namespace quillo {

namespace {

constexpr int kSpinner = 16;

// QFont takes pixel sizes as whole numbers, so a fractional size is set in points at 96 px per
// inch: 11.5 px gives 11.5 × 72 / 96 = 8.625 pt. A whole size such as 13 keeps the font as appFont
// returned it.
QFont fractionalFont(qreal pixelSize, int weight)
{
    QFont font = appFont(static_cast<int>(pixelSize), weight);
    if (pixelSize != static_cast<int>(pixelSize))
        font.setPointSizeF(pixelSize * 72.0 / 96.0);
    return font;
}

}  // namespace

namespace {

// The lines of `text` within `width`, the last one elided when more text
// follows.
QStringList linesOf(const QFont& font, const QString& text, int width, int lines)
{
    QStringList out;
    if (text.isEmpty() || width <= 0)
        return out;
    QTextLayout layout(text, font);
    layout.setTextOption(QTextOption(Qt::AlignLeft));
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    const QFontMetrics metrics(font);
    while (out.size() < lines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // The last allowed line takes the whole remaining text, not just the part the layout
        // fitted, so elidedText can see that more follows. With a limit of 1 that is the full text
        // on the first pass; a rest that fits comes back unchanged.
        if (out.size() == lines - 1) {
            const QString rest = text.mid(line.textStart());
            out.append(metrics.elidedText(rest, Qt::ElideRight, width));
            break;
        }
        out.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return out;
}

}  // namespace

// At least one line is counted: an empty text or a width of 0 gives no lines, yet the label keeps
// one line of height.
int measureLines(const QFont& font, const QString& text, int width, int lines)
{
    const int count = std::max<int>(1, static_cast<int>(linesOf(font, text, width, lines).size()));
    return count * QFontMetrics(font).height();
}

// Draws from the top of the box and does not stop at its bottom, so the box should be sized with
// measureLines first. The painter keeps the new font afterwards.
int paintLines(QPainter& painter, const QRect& box, const QFont& font, const QString& text, int lines,
               Qt::Alignment alignment)
{
    const QStringList shown = linesOf(font, text, box.width(), lines);
    const int lineHeight = QFontMetrics(font).height();
    painter.setFont(font);
    int y = box.top();
    for (const QString& line : shown) {
        painter.drawText(QRect(box.left(), y, box.width(), lineHeight), alignment | Qt::AlignVCenter, line);
        y += lineHeight;
    }
    return std::max<int>(1, static_cast<int>(shown.size())) * lineHeight;
}

// A limit below 1 becomes 1. The Ignored horizontal policy lets a layout make the label narrower
// than its text, where the ellipsis takes over, so a long name does not push the buttons out of a
// banner.
LineLimitedLabel::LineLimitedLabel(int lines, QWidget* parent) : QLabel(parent), lines_(std::max(1, lines))
{
    setTextFormat(Qt::PlainText);
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int LineLimitedLabel::heightForWidth(int width) const
{
    return measureLines(font(), text(), width, lines_);
}

QSize LineLimitedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()), metrics.height()};
}

QSize LineLimitedLabel::minimumSizeHint() const
{
    return {1, QFontMetrics(font()).height()};
}

void LineLimitedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    // The block of lines is centred vertically; when it is taller than the label, max starts it at
    // the top so the first line stays visible.
    const int used = measureLines(font(), text(), width(), lines_);
    const QRect box(0, std::max(0, (height() - used) / 2), width(), used);
    paintLines(painter, box, font(), text(), lines_);
}

// The tile is the largest centred square in the box and its parts scale with the side: at 40 px
// the corner radius is 11.2, the glyph 21.6 and one unit 0.675 px, so the middle bar runs 22 units
// or 14.85 px before its round caps. Saving and restoring the painter leaves the caller's pen and
// brush untouched.
void paintMeetingTile(QPainter& painter, const QRectF& box, bool dark)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(box.width(), box.height());
    const QRectF tile(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dark ? QColor(0x1E, 0x3A, 0x5F) : QColor(0xE8, 0xF1, 0xFF));
    painter.drawRoundedRect(tile, 0.28 * side, 0.28 * side);
    // Five bars, the middle one the tallest, inside a square of 0.54 × side.
    const qreal glyph = 0.54 * side;
    const qreal unit = glyph / 32.0;
    const QPointF origin(tile.center().x() - glyph / 2, tile.center().y() - glyph / 2);
    QPen pen(meetingAccentColor(), 2.6 * unit, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    // Each row is x, top and bottom on a 32-unit grid, mirrored around x = 16.
    const qreal bars[][3] = {{6, 13, 19}, {11, 9, 23}, {16, 5, 27}, {21, 9, 23}, {26, 13, 19}};
    for (const auto& bar : bars)
        painter.drawLine(origin + QPointF(bar[0] * unit, bar[1] * unit),
                         origin + QPointF(bar[0] * unit, bar[2] * unit));
    painter.restore();
}

// ------------------------------------------------------------ MeetingIcon

MeetingIcon::MeetingIcon(int side, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("meetingIcon"));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    followTheme(this, [this] { update(); });
}

void MeetingIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintMeetingTile(painter, QRectF(rect()), isDarkTheme(this));
}

// ----------------------------------------------------- MeetingAvatarStack

MeetingAvatarStack::MeetingAvatarStack(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("meetingAvatarStack"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(0, static_cast<int>(std::ceil(kDiameter)));
}

int MeetingAvatarStack::widthFor(int shown)
{
    if (shown <= 0)
        return 0;
    // Three avatars need 2 × 13.2 + 22 = 48.4, so 49 px; two need 35.2, so 36. The tiny
    // subtraction keeps a floating-point error just above a whole number from adding a pixel.
    return static_cast<int>(std::ceil((shown - 1) * kStep + kDiameter - 1e-9));
}

QSize MeetingAvatarStack::sizeHint() const
{
    return {widthFor(static_cast<int>(avatars_.size())), static_cast<int>(std::ceil(kDiameter))};
}

void MeetingAvatarStack::setRingColor(const QColor& color)
{
    ring_ = color;
    update();
}

void MeetingAvatarStack::setParticipants(const QList<MeetingParticipantRowModel>& participants)
{
    const int shown = static_cast<int>(std::min<qsizetype>(kMaxShown, participants.size()));
    // Surplus avatars are deleted from the end at once, so a pointer kept from avatars() may no
    // longer be valid after this call. The others are reused by position.
    while (avatars_.size() > shown)
        delete avatars_.takeLast();
    const qreal inner = kDiameter - 2 * kRing;
    for (int i = 0; i < shown; ++i) {
        UserAvatarConfig config;
        config.name = participants[i].name;
        if (!participants[i].avatarUrl.isEmpty())
            config.avatarUrl = participants[i].avatarUrl;
        config.size = inner;
        if (i < avatars_.size()) {
            // With the same name and picture setConfig is skipped, so a banner update for another
            // reason leaves the avatar alone.
            if (avatars_[i]->config().name != config.name || avatars_[i]->config().avatarUrl != config.avatarUrl)
                avatars_[i]->setConfig(config);
        } else {
            auto* avatar = new UserAvatar(config, this);
            avatar->setObjectName(QStringLiteral("meetingStackAvatar"));
            avatars_.append(avatar);
        }
        // Offsets become whole pixels: x is 2, 15 and 28 for the three places, y is 1.
        avatars_[i]->move(static_cast<int>(std::round(i * kStep + kRing)), static_cast<int>(kRing));
        // A child created after its parent became visible stays hidden until shown.
        avatars_[i]->show();
    }
    // Later avatars sit over earlier ones.
    for (UserAvatar* avatar : avatars_)
        avatar->raise();
    setFixedSize(sizeHint());
    update();
}

void MeetingAvatarStack::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // These 22 px discs lie behind the 19 px child avatars, and the uncovered edge is the ring.
    // Until setRingColor has given a valid colour, the page background stands in.
    painter.setBrush(ring_.isValid() ? ring_ : themeColorsOf(this).pageBackground);
    for (int i = 0; i < avatars_.size(); ++i)
        painter.drawEllipse(QRectF(i * kStep, 0, kDiameter, kDiameter));
}

// ------------------------------------------------------ MeetingButtonBase

MeetingButtonBase::MeetingButtonBase(int height, qreal fontSize, int weight, QWidget* parent)
    : QAbstractButton(parent), height_(height), fontSize_(fontSize), weight_(weight)
{
    setFixedHeight(height_);
    setFocusPolicy(Qt::NoFocus);
    // No action until one is given.
    setEnabled(false);
    spinner_ = new ActivitySpinner(kSpinner, 2, this);
    spinner_->setAttribute(Qt::WA_TransparentForMouseEvents);
    spinner_->hide();
    connect(this, &QAbstractButton::clicked, this, [this] {
        // A copy: the action may hand the button new values.
        const std::function<void()> action = action_;
        // A loading button can still be enabled, so its click is dropped here.
        if (action && !loading_)
            action();
    });
    followTheme(this, [this] { update(); });
}

void MeetingButtonBase::setAction(std::function<void()> action)
{
    action_ = std::move(action);
    // The checks read the member, as the parameter has been moved from. Passing nullptr disables
    // the button, and a disabled button emits no click from the mouse.
    setEnabled(static_cast<bool>(action_));
    setCursor(action_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void MeetingButtonBase::setLoading(bool loading)
{
    // Leaves the action and the enabled state alone; a caller that wants the button disabled while
    // loading also clears the action.
    loading_ = loading;
    spinner_->setVisible(loading_);
    update();
}

QFont MeetingButtonBase::labelFont() const
{
    return fractionalFont(fontSize_, weight_);
}

QSize MeetingButtonBase::sizeHint() const
{
    const QFontMetrics metrics(labelFont());
    // The loading state plays no part here, so the button keeps its width when the spinner
    // replaces the label.
    return {std::max(metrics.horizontalAdvance(text()), kSpinner) + 2 * 14, height_};
}

void MeetingButtonBase::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    spinner_->move((width() - kSpinner) / 2, (height() - kSpinner) / 2);
}

void MeetingButtonBase::refreshSpinner(const QColor& color)
{
    // Only on a change: setting the colour repaints the spinner.
    if (spinnerInk_ != color) {
        spinnerInk_ = color;
        spinner_->setColor(color);
    }
}

void MeetingButtonBase::paintLabel(QPainter& painter, const QColor& color)
{
    if (loading_)
        return;
    painter.setPen(color);
    painter.setFont(labelFont());
    // The inset is 6 px a side against 14 in sizeHint, so a button squeezed by up to 16 px still
    // has room for the whole label.
    painter.drawText(rect().adjusted(6, 0, -6, 0), Qt::AlignCenter,
                     QFontMetrics(labelFont()).elidedText(text(), Qt::ElideRight, width() - 12));
}

// ---------------------------------------------------- MeetingBannerButton

MeetingBannerButton::MeetingBannerButton(Look look, QWidget* parent)
    : MeetingButtonBase(kHeight, 13, QFont::Bold, parent), look_(look)
{
    setObjectName(look == Look::primary ? QStringLiteral("meetingBannerPrimaryButton")
                                        : QStringLiteral("meetingBannerNeutralButton"));
}

qreal MeetingBannerButton::shownOpacity() const
{
    // Loading counts as active: a running join may have no action but should not look faded.
    return hasAction() || isLoading() ? 1.0 : 0.65;
}

void MeetingBannerButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(shownOpacity());
    const bool dark = isDarkTheme(this);
    const AppThemeColors& colors = themeColorsOf(this);
    const QColor fill = look_ == Look::primary ? meetingAccentColor()
                        : dark                 ? QColor(0x33, 0x41, 0x55)
                                               : QColor(0xF1, 0xF5, 0xF9);
    const QColor ink = look_ == Look::primary ? QColor(Qt::white) : colors.appBarText;
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    refreshSpinner(ink);
    paintLabel(painter, ink);
}

// ---------------------------------------------- MeetingBannerActionButton

MeetingBannerActionButton::MeetingBannerActionButton(QWidget* parent)
    : MeetingButtonBase(kHeight, 11.5, QFont::DemiBold, parent)
{
    setObjectName(QStringLiteral("meetingBannerActionButton"));
}

QColor MeetingBannerActionButton::fillColor() const
{
    // paintEvent picks the ink with the same test; change both together, or white text could land
    // on the light grey fill.
    if (hasAction() || isLoading())
        return meetingAccentColor();
    return isDarkTheme(this) ? QColor(0x33, 0x41, 0x55) : QColor(0xE2, 0xE8, 0xF0);
}

void MeetingBannerActionButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fillColor());
    painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    const QColor ink = hasAction() || isLoading() ? QColor(Qt::white)
                       : isDarkTheme(this)        ? QColor(0xCB, 0xD5, 0xE1)
                                                  : QColor(0x64, 0x74, 0x8B);
    refreshSpinner(ink);
    paintLabel(painter, ink);
}

}  // namespace quillo

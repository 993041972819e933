#include "lib/contacts/views/user_profile_parts.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/component_symbols.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/contacts/user_profile_args.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace quillo {
namespace {

const QColor kGradientFrom(0x7D, 0xB4, 0xFF);
const QColor kGradientTo(0x4A, 0x86, 0xF2);
const QColor kOnlineGreen(0x22, 0xC5, 0x5E);
const QColor kDeletedTile(0xB8, 0xBE, 0xC7);
// Used for both the fixed height and the size hint of the rows, so the two cannot drift apart.
constexpr int kRowHeight = 54;
// Shared by the action tiles, the common groups row and the danger card. The card also derives its
// vertical margins from it, so a change here moves its rows too.
constexpr int kCardRadius = 14;

// The tile under a picture: the gradient with the initial, or the deleted
// account's grey tile.
void paintProfileTile(QPainter& painter, const QRectF& box, const UserSummary& user)
{
    QPainterPath shape;
    shape.addRoundedRect(box, UserProfileHeader::kRadius, UserProfileHeader::kRadius);
    if (user->deleted) {
        painter.fillPath(shape, kDeletedTile);
        // Half the box and centred in it: a 96 wide tile gets a 48 symbol, 24 from each edge.
        const qreal symbol = box.width() * 0.5;
        drawCrossedPersonSymbol(painter,
                                QRectF(box.center().x() - symbol / 2, box.center().y() - symbol / 2, symbol, symbol),
                                QColor(Qt::white), kDeletedTile);
        // Leaves before the gradient and the letter, so a deleted account shows no initial.
        return;
    }
    QLinearGradient gradient(box.topLeft(), box.bottomRight());
    gradient.setColorAt(0, kGradientFrom);
    gradient.setColorAt(1, kGradientTo);
    painter.fillPath(shape, gradient);
    painter.setPen(Qt::white);
    painter.setFont(appFont(38, QFont::Bold));
    painter.drawText(box, Qt::AlignCenter, profileAvatarInitial(userProfileName(user)));
}

// The tile as a widget of its own, for the moments when the picture is loading or has failed. It
// holds its own user, since it paints without asking the header.
class ProfileTile : public QWidget {
public:
    ProfileTile(UserSummary user, QWidget* parent = nullptr) : QWidget(parent), user_(std::move(user))
    {
        setFixedSize(UserProfileHeader::kSize, UserProfileHeader::kSize);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintProfileTile(painter, QRectF(rect()), user_);
    }

private:
    UserSummary user_;
};

// The green dot with its ring in the page background.
class ProfileOnlineDot : public QWidget {
public:
    explicit ProfileOnlineDot(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("userProfileOnlineDot"));
        setFixedSize(UserProfileHeader::kDot, UserProfileHeader::kDot);
        // The dot lies over the corner of the avatar; mouse events there go to the widget beneath
        // as if the dot were absent.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The full circle comes first and the green one over it. With a dot of 20 and a ring of 3
        // the green is 14 across, and the 3 left all round forms the ring; in the reverse order
        // the background colour would cover the green.
        painter.setBrush(themeColorsOf(this).pageBackground);
        painter.drawEllipse(QRectF(rect()));
        painter.setBrush(kOnlineGreen);
        const qreal ring = UserProfileHeader::kRing;
        painter.drawEllipse(QRectF(rect()).adjusted(ring, ring, -ring, -ring));
    }
};

}  // namespace

// The shapes are given as fractions of a square derived from the box, so the same outlines serve
// the 16 wide chevrons and the 20 wide action symbols. Pen, brush and hints are saved and
// restored, so the caller can go on painting with its own.
void drawProfileSymbol(QPainter& painter, ProfileSymbol symbol, const QRectF& box, const QColor& color)
{
    const QRectF s = symbolSquare(box);
    // Turns fractions into painter coordinates: in a 20 wide square at the origin, at(0.5, 0.1) is
    // the point (10, 2).
    const auto at = [&s](qreal x, qreal y) { return QPointF(s.left() + s.width() * x, s.top() + s.height() * y); };
    const qreal unit = s.width();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The stroke grows with the symbol but stays at 1.5 or more: a square of 20 gives 1.8, while
    // 16 would give 1.44 and is raised to 1.5.
    painter.setPen(roundStrokePen(color, std::max(1.5, unit * 0.09)));
    // Paths are filled with the current brush as well as stroked. The action tile calls in with
    // its tint brush set, which would otherwise fill these outlines.
    painter.setBrush(Qt::NoBrush);
    switch (symbol) {
    case ProfileSymbol::Message: {
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(at(0.1, 0.14), at(0.9, 0.72)), unit * 0.16, unit * 0.16);
        painter.drawPath(bubble);
        // The tail's two strokes start and end at 0.72, the bottom edge of the bubble, and meet at
        // its tip.
        painter.drawLine(at(0.3, 0.72), at(0.22, 0.9));
        painter.drawLine(at(0.22, 0.9), at(0.48, 0.72));
        break;
    }
    case ProfileSymbol::Phone: {
        QPainterPath handset;
        handset.moveTo(at(0.22, 0.12));
        handset.lineTo(at(0.36, 0.12));
        handset.lineTo(at(0.44, 0.32));
        handset.lineTo(at(0.34, 0.4));
        handset.cubicTo(at(0.42, 0.55), at(0.46, 0.58), at(0.6, 0.66));
        handset.lineTo(at(0.68, 0.56));
        handset.lineTo(at(0.88, 0.64));
        handset.lineTo(at(0.88, 0.78));
        handset.cubicTo(at(0.88, 0.86), at(0.8, 0.9), at(0.72, 0.88));
        handset.cubicTo(at(0.42, 0.82), at(0.18, 0.58), at(0.12, 0.28));
        // The last curve returns to the starting point, which closes the outline without
        // closeSubpath().
        handset.cubicTo(at(0.1, 0.2), at(0.14, 0.12), at(0.22, 0.12));
        painter.drawPath(handset);
        break;
    }
    case ProfileSymbol::Video: {
        QPainterPath body;
        body.addRoundedRect(QRectF(at(0.08, 0.26), at(0.64, 0.74)), unit * 0.1, unit * 0.1);
        painter.drawPath(body);
        // Left open at 0.64, where the right edge of the body already draws the missing side.
        QPainterPath lens;
        lens.moveTo(at(0.64, 0.44));
        lens.lineTo(at(0.92, 0.28));
        lens.lineTo(at(0.92, 0.72));
        lens.lineTo(at(0.64, 0.56));
        painter.drawPath(lens);
        break;
    }
    case ProfileSymbol::Eye: {
        QPainterPath eye;
        eye.moveTo(at(0.06, 0.5));
        // A quadratic curve reaches only halfway to its control point: from 0.5 towards 0.08 the
        // upper lid peaks at 0.29, and the lower one at 0.71. The pupil, from 0.38 to 0.62,
        // therefore fits between them.
        eye.quadTo(at(0.5, 0.08), at(0.94, 0.5));
        eye.quadTo(at(0.5, 0.92), at(0.06, 0.5));
        painter.drawPath(eye);
        painter.drawEllipse(QRectF(at(0.38, 0.38), at(0.62, 0.62)));
        break;
    }
    case ProfileSymbol::Block:
        painter.drawEllipse(QRectF(at(0.12, 0.12), at(0.88, 0.88)));
        // The ends lie about 0.35 from the centre, just within the circle's radius of 0.38, so the
        // bar does not stick out.
        painter.drawLine(at(0.25, 0.75), at(0.75, 0.25));
        break;
    case ProfileSymbol::Flag: {
        painter.drawLine(at(0.22, 0.1), at(0.22, 0.92));
        // Starts and ends on the pole at 0.22, so the pole serves as the flag's fourth side. The
        // point at 0.68 cuts the notch.
        QPainterPath flag;
        flag.moveTo(at(0.22, 0.14));
        flag.lineTo(at(0.82, 0.14));
        flag.lineTo(at(0.68, 0.34));
        flag.lineTo(at(0.82, 0.54));
        flag.lineTo(at(0.22, 0.54));
        painter.drawPath(flag);
        break;
    }
    case ProfileSymbol::Bin: {
        painter.drawLine(at(0.12, 0.24), at(0.88, 0.24));
        painter.drawLine(at(0.38, 0.24), at(0.42, 0.1));
        painter.drawLine(at(0.42, 0.1), at(0.58, 0.1));
        painter.drawLine(at(0.58, 0.1), at(0.62, 0.24));
        QPainterPath body;
        body.moveTo(at(0.22, 0.24));
        body.lineTo(at(0.28, 0.9));
        body.lineTo(at(0.72, 0.9));
        body.lineTo(at(0.78, 0.24));
        painter.drawPath(body);
        painter.drawLine(at(0.43, 0.4), at(0.43, 0.74));
        painter.drawLine(at(0.57, 0.4), at(0.57, 0.74));
        break;
    }
    case ProfileSymbol::Chevron:
        painter.drawLine(at(0.36, 0.2), at(0.66, 0.5));
        painter.drawLine(at(0.66, 0.5), at(0.36, 0.8));
        break;
    }
    painter.restore();
}

ProfileBackButton::ProfileBackButton(QWidget* parent) : QAbstractButton(parent)
{
    setFixedSize(44, 44);
    setCursor(Qt::PointingHandCursor);
}

void ProfileBackButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centres an 18 wide symbol in the 44 wide button: (44 - 18) / 2 is 13.
    drawChevronLeftSymbol(painter, QRectF(13, 13, 18, 18), themeColorsOf(this).appBarText);
}

UserProfileTopBar::UserProfileTopBar(std::function<void()> onBack, QWidget* parent)
    : QWidget(parent), back_(new ProfileBackButton(this)), title_(new QLabel(this))
{
    setObjectName(QStringLiteral("userProfileTopBar"));
    setFixedHeight(kHeight);
    back_->setObjectName(QStringLiteral("userProfileBack"));
    // The callback moves into the connection and lives as long as that does. Calling an empty
    // std::function would throw, hence the test.
    connect(back_, &QAbstractButton::clicked, this, [onBack = std::move(onBack)] {
        if (onBack)
            onBack();
    });
    title_->setObjectName(QStringLiteral("userProfileTitle"));
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(appFont(17, QFont::Bold));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 6, 16, 6);
    layout->addWidget(back_);
    layout->addWidget(title_, 1);
    // Fills the texts for the first showing; the watcher is given the same method, so there is one
    // place that sets them.
    retranslate();
    new TextsWatcher(this, [this] { retranslate(); });
}

void UserProfileTopBar::retranslate()
{
    const AppLocalizations texts = appTextsOf(this);
    back_->setAccessibleName(texts.pick("返回", "Back"));
    title_->setText(texts.pick("用户资料", "User profile"));
    // Works on a copy of the label's palette and replaces one role, leaving its other colours as
    // they are.
    QPalette palette = title_->palette();
    palette.setColor(QPalette::WindowText, themeColorsOf(this).appBarText);
    title_->setPalette(palette);
}

void UserProfileTopBar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Queued, so the title is recoloured after the palette change has been delivered, not in the
    // middle of it. Only the label's palette is set there, not the bar's, so this does not trigger
    // itself again.
    if (event->type() == QEvent::PaletteChange)
        QMetaObject::invokeMethod(this, &UserProfileTopBar::retranslate, Qt::QueuedConnection);
}

UserProfileHeader::UserProfileHeader(UserSummary user, QWidget* parent) : QWidget(parent), user_(std::move(user))
{
    setObjectName(QStringLiteral("userProfileHeader"));
    setFixedSize(kSize, kSize);
    // The picture child is created only here, from the user given at construction; nothing later
    // swaps the user or the URL.
    if (look() == Look::Picture) {
        AuthenticatedImageConfig config;
        config.url = user_->avatarUrl;
        config.width = kSize;
        config.height = kSize;
        config.borderRadius = kRadius;
        auto* image = new AuthenticatedImage(config, this);
        image->setObjectName(QStringLiteral("userProfileAvatarImage"));
        image->setGeometry(rect());
        // Two separate tiles, since one widget cannot fill both places.
        image->setPlaceholder(new ProfileTile(user_));
        image->setErrorView(new ProfileTile(user_));
        image->lower();
    }
    if (user_->online) {
        auto* dot = new ProfileOnlineDot(this);
        // Lower right corner: 96 - 20 puts the dot at 76, 76. It is raised so that the picture
        // does not cover it.
        dot->move(kSize - kDot, kSize - kDot);
        dot->raise();
    }
}

UserProfileHeader::Look UserProfileHeader::look() const
{
    // The URL is tested first, so a deleted account that still has a picture shows the picture. A
    // URL of blanks counts as none.
    if (!user_->avatarUrl.trimmed().isEmpty())
        return Look::Picture;
    return user_->deleted ? Look::Deleted : Look::Initial;
}

QString UserProfileHeader::initial() const
{
    return profileAvatarInitial(userProfileName(user_));
}

bool UserProfileHeader::showsOnlineDot() const
{
    return user_->online;
}

void UserProfileHeader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // With a picture the image child brings its own tiles, so the header paints nothing beneath
    // it.
    if (look() != Look::Picture)
        paintProfileTile(painter, QRectF(rect()), user_);
}

ProfileActionButton::ProfileActionButton(ProfileSymbol symbol, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol)
{
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (action_) {
            // Runs a copy, because the action may call setAction() or delete this button, and a
            // std::function must not be destroyed while it is executing.
            const std::function<void()> action = action_;
            action();
        }
    });
}

// An empty action makes the tile inert without disabling it: isEnabled() stays as it was, a click
// does nothing, and cursor and opacity follow the action.
void ProfileActionButton::setAction(std::function<void()> action)
{
    action_ = std::move(action);
    setCursor(action_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

QSize ProfileActionButton::sizeHint() const
{
    return {96, 86};
}

void ProfileActionButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppThemeColors& colors = themeColorsOf(this);
    // Set before the first fill, so the card, the tint, the symbol and the label all fade
    // together.
    painter.setOpacity(action_ ? 1.0 : kInertOpacity);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), kCardRadius, kCardRadius);
    painter.fillPath(card, colors.surface);
    const qreal circle = 40;
    // At the hinted 96 by 86 the circle starts at x 28 and spans y 12 to 52; the label then takes
    // 58 to 76, leaving 10 below.
    const QRectF tint((width() - circle) / 2, 12, circle, circle);
    QColor tintColor = colors.primary;
    tintColor.setAlphaF(0.12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tintColor);
    painter.drawEllipse(tint);
    drawProfileSymbol(painter, symbol_, tint.adjusted(10, 10, -10, -10), colors.primary);
    painter.setPen(colors.appBarText);
    painter.setFont(appFont(13));
    painter.drawText(QRectF(4, tint.bottom() + 6, width() - 8, 18), Qt::AlignCenter, text());
}

ProfileCommonGroupsRow::ProfileCommonGroupsRow(QWidget* parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("profileCommonGroupsRow"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kRowHeight);
}

void ProfileCommonGroupsRow::setCount(std::optional<qint64> count)
{
    count_ = count;
    update();
}

QString ProfileCommonGroupsRow::countText() const
{
    // Only an unknown count is blank; a known zero is still shown as a number.
    if (!count_)
        return {};
    return QString::number(*count_) + appTextsOf(this).pick(" 个", "");
}

QSize ProfileCommonGroupsRow::sizeHint() const
{
    return {320, kRowHeight};
}

void ProfileCommonGroupsRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppThemeColors& colors = themeColorsOf(this);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), kCardRadius, kCardRadius);
    painter.fillPath(card, isDown() ? colors.searchFill : colors.surface);
    painter.setFont(appFont(15));
    painter.setPen(colors.appBarText);
    painter.drawText(rect().adjusted(16, 0, -16, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     appTextsOf(this).pick("共同群聊", "Common groups"));
    // In a row 320 wide the chevron starts at 288 and 19 from the top. The count below ends 6
    // before it, at 282.
    const QRectF chevron(width() - 16 - 16, (height() - 16) / 2.0, 16, 16);
    drawProfileSymbol(painter, ProfileSymbol::Chevron, chevron, colors.secondaryText);
    painter.setPen(colors.secondaryText);
    painter.drawText(QRectF(16, 0, chevron.left() - 6 - 16, height()), Qt::AlignRight | Qt::AlignVCenter, countText());
}

ProfileDangerRow::ProfileDangerRow(std::optional<QColor> color, bool chevron, QWidget* parent)
    : QAbstractButton(parent), color_(std::move(color)), chevron_(chevron)
{
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kRowHeight);
}

QSize ProfileDangerRow::sizeHint() const
{
    return {320, kRowHeight};
}

void ProfileDangerRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppThemeColors& colors = themeColorsOf(this);
    // The row fills no background unless pressed, so the card's surface shows through it.
    if (isDown())
        painter.fillRect(rect(), colors.searchFill);
    painter.setOpacity(isEnabled() ? 1.0 : ProfileActionButton::kInertOpacity);
    painter.setFont(appFont(15));
    painter.setPen(color_.value_or(colors.appBarText));
    // The chevron takes the last 32, so ending the text 40 from the right keeps a gap of 8.
    painter.drawText(rect().adjusted(16, 0, -40, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
    if (chevron_)
        drawProfileSymbol(painter, ProfileSymbol::Chevron, QRectF(width() - 32, (height() - 16) / 2.0, 16, 16),
                          colors.secondaryText);
}

ProfileDangerCard::ProfileDangerCard(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("profileDangerCard"));
    auto* layout = new QVBoxLayout(this);
    // Gives 7 above the first row and below the last, which moves their square pressed fill down
    // from the start of the rounded corners.
    layout->setContentsMargins(0, kCardRadius / 2, 0, kCardRadius / 2);
    layout->setSpacing(0);
}

void ProfileDangerCard::addRow(ProfileDangerRow* row)
{
    // The cast relies on the constructor having installed a QVBoxLayout; another layout type there
    // needs a change here.
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    // A divider goes in front of each row but the first, so three rows get two dividers and none
    // at the edges.
    if (!rows_.isEmpty()) {
        auto* divider = new QWidget(this);
        divider->setObjectName(QStringLiteral("profileDangerDivider"));
        divider->setFixedHeight(1);
        layout->addWidget(divider);
    }
    // The card becomes the row's parent and owner; rows_ only keeps plain pointers in the order of
    // adding.
    row->setParent(this);
    layout->addWidget(row);
    rows_.append(row);
}

void ProfileDangerCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppThemeColors& colors = themeColorsOf(this);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), kCardRadius, kCardRadius);
    painter.fillPath(card, colors.surface);
    // Dividers are bare widgets that only reserve a pixel of height. The card finds them by object
    // name and draws their lines, inset by 16, so the name must match the one set in addRow().
    for (QWidget* divider : findChildren<QWidget*>(QStringLiteral("profileDangerDivider"), Qt::FindDirectChildrenOnly))
        painter.fillRect(divider->geometry().adjusted(16, 0, -16, 0), colors.line);
}

}  // namespace quillo

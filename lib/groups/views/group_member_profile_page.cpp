/*
 * Builds and runs the profile page of one group member: header, action tiles, information card,
 * administration card and report card. build() makes the widgets once, and rebuild() then refills
 * them from currentMember() whenever the view model changes, the busy state flips, or the common
 * group count arrives. Clicks start detached coroutines that ask, act, show a toast and redraw.
 * These outlive their caller, so they hold a copy of the shared alive_ flag or a QPointer and
 * check it after a suspension before touching the page. busy_ keeps two such flows from
 * overlapping.
 */
#include "lib/groups/views/group_member_profile_page.h"

#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/notifications/chat_route_args.h"
#include "lib/app/permissions/permission_service.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/app_back_button.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/component_symbols.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/user_avatar.h"
#include "lib/base/clock.h"
#include "lib/base/date_skeleton.h"
#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/calls/in_call_notifier.h"
#include "lib/calls/views/microphone_permission_dialog.h"
#include "lib/contacts/common_groups.h"
#include "lib/contacts/views/report_actions.h"
#include "lib/contacts/views/user_profile_parts.h"
#include "lib/groups/group_detail_view_model.h"
#include "lib/groups/views/group_member_actions.h"
#include "lib/models/chat_session_records.h"
#include "lib/transport/repositories/contact_repositories.h"
#include "lib/transport/repositories/conversation_repository.h"
#include "lib/transport/repositories/direct_conversation_cache.h"
#include "lib/transport/repositories/repository_errors.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("GroupMemberProfilePage");
constexpr int kAvatarSize = 88;
constexpr int kCardRadius = 16;
// Serves both as the margin of the page's column and as the inner margin of a row, so a row's
// first symbol or title starts 16 + 16 = 32 px from the edge of the content.
constexpr int kSide = 16;
constexpr int kContentWidth = 720;

// Asks with `request` and, once the user agrees, runs `change` with the page
// made busy first. Answers what the change came to; nothing when the user
// declined or the page went in between, and then nothing may touch the page.
QCoro::Task<std::optional<bool>> confirmMemberChange(ConfirmDialogRequest request, std::shared_ptr<bool> alive,
                                                     std::function<void()> becomeBusy,
                                                     std::function<QCoro::Task<bool>()> change)
{
    // All parameters are taken by value and so live in the coroutine's frame. The callables and
    // whatever they captured stay valid across both suspensions, even when the page that passed
    // them is gone.
    auto asking = showConfirmDialog(std::move(request));
    const bool confirmed = co_await std::move(asking);
    // Declining leaves here before becomeBusy has run, so the caller has no busy state to undo.
    if (!confirmed || !*alive)
        co_return std::nullopt;
    // The order matters: a QCoro task starts running as soon as it is created. That is why
    // `change` comes as a function and not as a ready task, which would already act before the
    // user agreed, and why the page is made busy before the call.
    becomeBusy();
    auto changing = change();
    const bool done = co_await std::move(changing);
    // The change itself has been carried out by now; only its outcome is withheld. Callers thus
    // see three cases: nothing (stop at once), true (success), false (the operation failed and the
    // page is still there).
    if (!*alive)
        co_return std::nullopt;
    co_return done;
}

// Looks the service up without insisting on it: an unregistered type gives null, so the page can
// be built with some of its services absent.
template <typename T> std::shared_ptr<T> located()
{
    ServiceLocator& locator = ServiceLocator::instance();
    if (!locator.isRegistered<T>())
        return nullptr;
    return locator.get<T>();
}

// Turns a route's task with a QVariant result into a Task<void>, the form handed to startDetached
// here, and drops the result. The task is taken by value so that the frame owns it until it
// finishes.
QCoro::Task<void> awaitClosing(QCoro::Task<QVariant> closing)
{
    co_await std::move(closing);
}

TextLanguage languageOf(const AppLocalizations& texts)
{
    return texts.isChinese() ? TextLanguage::Chinese : TextLanguage::English;
}

QString localeTagOf(const AppLocalizations& texts)
{
    return texts.isChinese() ? QStringLiteral("zh-CN") : QStringLiteral("en-US");
}

// The pen grows with the symbol but never gets thinner than 1.5: a box 24 wide gives 2.0, one 20
// wide about 1.67, and one of 18 or less the floor of 1.5.
QPen strokeOf(const QRectF& box, const QColor& color)
{
    return roundStrokePen(color, std::max(1.5, box.width() / 12.0));
}

// Coordinates are fractions of the square, so the shape scales with the box. In a 20 px square at
// the origin the outline runs from the top (10, 2) to the right shoulder (16.4, 5.2), down a curve
// to the tip (10, 18.4), and back up the mirrored curve on the left. Changing one side needs the
// same change on the other.
void drawShield(QPainter& painter, const QRectF& box, const QColor& color)
{
    const QRectF b = symbolSquare(box);
    painter.setPen(strokeOf(b, color));
    painter.setBrush(Qt::NoBrush);
    QPainterPath shield;
    shield.moveTo(b.center().x(), b.top() + b.height() * 0.1);
    shield.lineTo(b.right() - b.width() * 0.18, b.top() + b.height() * 0.26);
    shield.cubicTo(b.right() - b.width() * 0.18, b.top() + b.height() * 0.62, b.center().x() + b.width() * 0.1,
                   b.bottom() - b.height() * 0.14, b.center().x(), b.bottom() - b.height() * 0.08);
    shield.cubicTo(b.center().x() - b.width() * 0.1, b.bottom() - b.height() * 0.14, b.left() + b.width() * 0.18,
                   b.top() + b.height() * 0.62, b.left() + b.width() * 0.18, b.top() + b.height() * 0.26);
    shield.closeSubpath();
    painter.drawPath(shield);
}

// Draws the cone first, then either a cross or two sound waves to its right. In a 20 px square the
// cone spans x from 2.4 to 10.4, and the cross fills x from 13.2 to 18, so the two don't touch.
void drawSpeaker(QPainter& painter, const QRectF& box, const QColor& color, bool crossed)
{
    const QRectF b = symbolSquare(box);
    painter.setPen(strokeOf(b, color));
    painter.setBrush(Qt::NoBrush);
    QPainterPath cone;
    cone.moveTo(b.left() + b.width() * 0.12, b.top() + b.height() * 0.38);
    cone.lineTo(b.left() + b.width() * 0.3, b.top() + b.height() * 0.38);
    cone.lineTo(b.left() + b.width() * 0.52, b.top() + b.height() * 0.18);
    cone.lineTo(b.left() + b.width() * 0.52, b.bottom() - b.height() * 0.18);
    cone.lineTo(b.left() + b.width() * 0.3, b.bottom() - b.height() * 0.38);
    cone.lineTo(b.left() + b.width() * 0.12, b.bottom() - b.height() * 0.38);
    cone.closeSubpath();
    painter.drawPath(cone);
    if (crossed) {
        painter.drawLine(QPointF(b.left() + b.width() * 0.66, b.top() + b.height() * 0.36),
                         QPointF(b.right() - b.width() * 0.1, b.bottom() - b.height() * 0.36));
        painter.drawLine(QPointF(b.right() - b.width() * 0.1, b.top() + b.height() * 0.36),
                         QPointF(b.left() + b.width() * 0.66, b.bottom() - b.height() * 0.36));
        return;
    }
    // QPainter counts angles in sixteenths of a degree, counter-clockwise from three o'clock.
    // Starting at -60 and spanning 120 gives an arc that is symmetric about the horizontal and
    // opens towards the cone.
    painter.drawArc(QRectF(b.left() + b.width() * 0.42, b.top() + b.height() * 0.3, b.width() * 0.3, b.height() * 0.4),
                    -60 * 16, 120 * 16);
    painter.drawArc(QRectF(b.left() + b.width() * 0.4, b.top() + b.height() * 0.16, b.width() * 0.5, b.height() * 0.68),
                    -60 * 16, 120 * 16);
}

// A head, a shoulder curve and a minus sign at the right. The body path is left open, so no line
// is drawn along its bottom. In a 20 px square the shoulders end at x = 12.8 and the minus runs
// from 14 to 18.8, which keeps a gap between them.
void drawRemovePerson(QPainter& painter, const QRectF& box, const QColor& color)
{
    const QRectF b = symbolSquare(box);
    painter.setPen(strokeOf(b, color));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(
        QRectF(b.left() + b.width() * 0.22, b.top() + b.height() * 0.14, b.width() * 0.3, b.height() * 0.3));
    QPainterPath body;
    body.moveTo(b.left() + b.width() * 0.1, b.bottom() - b.height() * 0.14);
    body.cubicTo(b.left() + b.width() * 0.1, b.top() + b.height() * 0.52, b.left() + b.width() * 0.64,
                 b.top() + b.height() * 0.52, b.left() + b.width() * 0.64, b.bottom() - b.height() * 0.14);
    painter.drawPath(body);
    painter.drawLine(QPointF(b.right() - b.width() * 0.3, b.center().y()),
                     QPointF(b.right() - b.width() * 0.06, b.center().y()));
}

// Adapts drawProfileSymbol, which also needs to know which symbol to draw, to the painter, box and
// colour signature a row expects. drawShield and drawRemovePerson have that signature already and
// are passed directly. The symbol is captured by value because the row calls the function on later
// paints.
GroupProfileRow::Symbol profileSymbol(ProfileSymbol symbol)
{
    return [symbol](QPainter& painter, const QRectF& box, const QColor& color) {
        drawProfileSymbol(painter, symbol, box, color);
    };
}

// A tile of the action row: the symbol in a round tint over its label; a
// disabled tile is drawn at half opacity.
class ProfileTile : public QAbstractButton {
public:
    ProfileTile(ProfileSymbol symbol, QWidget* parent) : QAbstractButton(parent), symbol_(symbol)
    {
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(84);
    }
    QSize sizeHint() const override { return {96, 84}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(isEnabled() ? 1.0 : 0.5);
        const AppThemeColors& colors = themeColorsOf(this);
        // Insetting by half a pixel puts the centre of the 1 px pen in the middle of a pixel, so
        // the border stays sharp and isn't cut off at the widget's edge.
        const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(colors.line, 1));
        painter.setBrush(colors.surface);
        painter.drawRoundedRect(card, 14, 14);
        // The circle is centred across the width: on a tile 96 wide it spans x from 30 to 66. The
        // symbol inside is 36 - 9 - 9 = 18 px. The circle ends at y = 46 and the label's box runs
        // from 52 to 76, within the fixed height of 84.
        const QRectF circle(width() / 2.0 - 18, 10, 36, 36);
        QColor tint = colors.primary;
        tint.setAlphaF(0.12);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawEllipse(circle);
        drawProfileSymbol(painter, symbol_, circle.adjusted(9, 9, -9, -9), colors.primary);
        painter.setPen(colors.appBarText);
        painter.setFont(appFont(12, QFont::DemiBold));
        painter.drawText(QRectF(4, 52, width() - 8, 24), Qt::AlignCenter, text());
    }

private:
    ProfileSymbol symbol_;
};

// A rounded card whose rows stack in a column.
class ProfileCard : public QFrame {
public:
    explicit ProfileCard(QWidget* parent) : QFrame(parent)
    {
        column_ = new QVBoxLayout(this);
        // No margins or spacing, so rows touch the card's edges and each other, and the dividers
        // they paint themselves are what separates them. A hidden row takes no space in the
        // layout, which lets the card shrink around the rows that remain.
        column_->setContentsMargins(0, 0, 0, 0);
        column_->setSpacing(0);
    }
    void addRow(QWidget* row) { column_->addWidget(row); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppThemeColors& colors = themeColorsOf(this);
        painter.setPen(QPen(colors.line, 1));
        painter.setBrush(colors.surface);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
    }

private:
    QVBoxLayout* column_ = nullptr;
};

}  // namespace

// A plain member leaves the switch by `break` and shares the final return with any value outside
// the listed ones, so the function has an answer for every input.
QString groupRoleLabel(GroupRole role, const AppLocalizations& texts)
{
    switch (role) {
    case GroupRole::Owner: return texts.pick("群主", "Owner");
    case GroupRole::Admin: return texts.pick("管理员", "Admin");
    case GroupRole::Member: break;
    }
    return texts.pick("成员", "Member");
}

// Any of these may come back null, and the page's methods cope with that case by case: no count is
// loaded without `users`, a chat opens on a bare conversation without `directs`, an audio call is
// refused without `permissions`, and a call fails with the usual toast without `conversations`.
GroupMemberProfileServices GroupMemberProfileServices::located()
{
    GroupMemberProfileServices services;
    // The qualification is needed: inside this member function a plain `located` would find the
    // static member of the same name and not the template above.
    services.users = quillo::located<UsersRepository>();
    services.conversations = quillo::located<ConversationRepository>();
    services.directs = quillo::located<DirectConversationCache>();
    services.permissions = quillo::located<PermissionService>();
    return services;
}

// ---- GroupProfileRow -----------------------------------------------------------

GroupProfileRow::GroupProfileRow(Symbol symbol, bool chevron, bool destructive, QWidget* parent)
    : QAbstractButton(parent), symbol_(std::move(symbol)), chevron_(chevron), destructive_(destructive)
{
    setFixedHeight(kHeight);
    setCursor(Qt::PointingHandCursor);
}

// rebuild() calls this on every refresh, so equal texts return early without a repaint. The title
// is kept as the button's own text. The explicit update() matters when only the value changes,
// because setText() with an unchanged text does nothing.
void GroupProfileRow::setTexts(const QString& title, const QString& value)
{
    if (title == text() && value == value_)
        return;
    setText(title);
    setAccessibleName(title);
    value_ = value;
    update();
}

void GroupProfileRow::setSymbol(Symbol symbol)
{
    symbol_ = std::move(symbol);
    update();
}

void GroupProfileRow::setDivider(bool divider)
{
    divider_ = divider;
    update();
}

QSize GroupProfileRow::sizeHint() const
{
    return {320, kHeight};
}

// Lays the row out from both ends: `left` moves right past the symbol, `right` moves left past the
// chevron and the value, and the title gets what remains. For a row 320 wide with a symbol, a
// chevron and a value 50 wide, left becomes 16 + 32 = 48, right goes 304, 282, 220, and the title
// may use 172 px.
void GroupProfileRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppThemeColors& colors = themeColorsOf(this);
    painter.setOpacity(isEnabled() ? 1.0 : 0.5);
    // The pressed fill stops one pixel short of each edge, because the row covers the card and
    // would otherwise paint over the card's border.
    if (isDown())
        painter.fillRect(rect().adjusted(1, 1, -1, -1), colors.searchFill);
    const QColor titleColor = destructive_ ? colors.error : colors.appBarText;
    int left = kSide;
    // The symbol function may set its own pen, brush or clip; save and restore keep such changes
    // away from the texts drawn after it.
    if (symbol_) {
        painter.save();
        symbol_(painter, QRectF(left, (height() - 20) / 2.0, 20, 20),
                destructive_ ? colors.error : colors.secondaryText);
        painter.restore();
        left += 20 + 12;
    }
    int right = width() - kSide;
    if (chevron_) {
        drawProfileSymbol(painter, ProfileSymbol::Chevron, QRectF(right - 16, (height() - 16) / 2.0, 16, 16),
                          colors.secondaryText);
        right -= 16 + 6;
    }
    painter.setFont(appFont(13));
    const QFontMetrics valueMetrics(painter.font());
    // A pixel or two beyond the advance, or the eliding cuts the last glyph.
    const int valueWidth = value_.isEmpty() ? 0 : std::min(valueMetrics.horizontalAdvance(value_) + 2, width() / 2);
    // The value is limited to half of the row, so a long one is elided and can't push out the
    // title. An empty value takes no width and no gap.
    if (valueWidth > 0) {
        painter.setPen(colors.secondaryText);
        painter.drawText(QRect(right - valueWidth, 0, valueWidth, height()), Qt::AlignRight | Qt::AlignVCenter,
                         valueMetrics.elidedText(value_, Qt::ElideRight, valueWidth));
        right -= valueWidth + 12;
    }
    painter.setFont(appFont(15, QFont::DemiBold));
    painter.setPen(titleColor);
    // The remaining width is clamped at zero, since on a very narrow row `left` can pass `right`
    // and a negative width would make an invalid rectangle.
    painter.drawText(QRect(left, 0, std::max(0, right - left), height()), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(painter.font()).elidedText(text(), Qt::ElideRight, std::max(0, right - left)));
    // Drawn at full opacity even on a disabled row, so dividers look alike throughout a card. The
    // line starts where the title does: at 48 with a symbol, at 16 without.
    if (divider_) {
        painter.setOpacity(1.0);
        painter.fillRect(QRect(left, height() - 1, width() - left, 1), colors.line);
    }
}

// ---- GroupMemberProfilePage ----------------------------------------------------

GroupMemberProfilePage::GroupMemberProfilePage(GroupMemberProfileArgs args, QWidget* parent)
    : GroupMemberProfilePage(std::move(args), GroupMemberProfileServices::located(), parent)
{
}

// The order is fixed: build() has to come first because rebuild() dereferences the widgets it
// creates, and the count is requested last because its answer calls rebuild() too. `detail` may be
// null; the page then shows the member it was given and offers no administration. Having `this` as
// the connection's context ends the connection with the page.
GroupMemberProfilePage::GroupMemberProfilePage(GroupMemberProfileArgs args, GroupMemberProfileServices services,
                                               QWidget* parent)
    : QWidget(parent), args_(std::move(args)), services_(std::move(services))
{
    setObjectName(QStringLiteral("groupMemberProfilePage"));
    build();
    if (args_.detail)
        connect(args_.detail.get(), &ViewModelBase::changed, this, [this] { rebuild(); });
    rebuild();
    startDetached(loadCommonGroupCount(), kTag, QStringLiteral("commonGroups"));
}

// Coroutines still suspended hold their own copy of the shared pointer, so the flag can be read
// after the page is gone and tells them not to touch it.
GroupMemberProfilePage::~GroupMemberProfilePage()
{
    *alive_ = false;
}

// Creates the whole widget tree and connects the clicks, once. Texts that depend on the member,
// and which cards and rows are visible, are left to rebuild(), while tile labels and the page
// title are set here and not renewed later. The widgets belong to their Qt parents; the members
// are plain pointers for later access.
void GroupMemberProfilePage::build()
{
    const AppLocalizations texts = appTextsOf(this);
    auto* scroll = new QScrollArea();
    scroll->setObjectName(QStringLiteral("groupMemberProfileScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // On a wide window the cards keep a readable width, centred.
    auto* holder = new QWidget(scroll);
    auto* centring = new QHBoxLayout(holder);
    centring->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget(holder);
    // On a page 1000 px wide the content takes 720, leaving 140 on either side; less the column's
    // own margins, the cards are 720 - 32 = 688 wide. On a narrower page the content simply fills
    // the width.
    content->setMaximumWidth(kContentWidth);
    centring->addWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(kSide, 24, kSide, 24);
    column->setSpacing(16);

    // The header.
    auto* header = new QWidget(content);
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(0, 0, 0, 0);
    headerColumn->setSpacing(6);
    UserAvatarConfig avatar;
    avatar.size = kAvatarSize;
    avatar.showPresence = true;
    avatar_ = new UserAvatar(avatar, header);
    avatar_->setObjectName(QStringLiteral("groupMemberProfileAvatar"));
    headerColumn->addWidget(avatar_, 0, Qt::AlignHCenter);
    headerColumn->addSpacing(6);
    name_ = new QLabel(header);
    name_->setObjectName(QStringLiteral("groupMemberProfileName"));
    // Names are free text. Under QLabel's default automatic format, a name that looks like markup
    // would be rendered as rich text and not shown as typed.
    name_->setTextFormat(Qt::PlainText);
    name_->setAlignment(Qt::AlignCenter);
    name_->setWordWrap(true);
    name_->setFont(appFont(22, QFont::ExtraBold));
    headerColumn->addWidget(name_);
    status_ = new QLabel(header);
    status_->setObjectName(QStringLiteral("groupMemberProfileStatus"));
    status_->setAlignment(Qt::AlignCenter);
    status_->setFont(appFont(13));
    setThemedStyleSheet(status_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("color: %1;").arg(themed.secondaryText.name());
    });
    headerColumn->addWidget(status_);
    column->addWidget(header);

    // Message, Voice call, Video call.
    actions_ = new QWidget(content);
    actions_->setObjectName(QStringLiteral("groupMemberProfileActions"));
    auto* actionsRow = new QHBoxLayout(actions_);
    actionsRow->setContentsMargins(0, 0, 0, 0);
    actionsRow->setSpacing(12);
    // Each tile gets the same stretch of 1, so the three share the row's width. The lambda
    // captures locals by reference and may only be used inside build().
    auto tile = [&](ProfileSymbol symbol, const QString& name, const QString& label) {
        auto* button = new ProfileTile(symbol, actions_);
        button->setObjectName(name);
        button->setText(label);
        button->setAccessibleName(label);
        actionsRow->addWidget(button, 1);
        return button;
    };
    message_ =
        tile(ProfileSymbol::Message, QStringLiteral("groupMemberProfileMessage"), texts.pick("发消息", "Message"));
    voice_ =
        tile(ProfileSymbol::Phone, QStringLiteral("groupMemberProfileVoiceCall"), texts.pick("语音通话", "Voice call"));
    video_ =
        tile(ProfileSymbol::Video, QStringLiteral("groupMemberProfileVideoCall"), texts.pick("视频通话", "Video call"));
    column->addWidget(actions_);

    // The information card.
    auto* info = new ProfileCard(content);
    info->setObjectName(QStringLiteral("groupMemberProfileInfo"));
    // The role and joined rows are buttons only by type: they have no click handler, so they get
    // the arrow cursor in place of the row's pointing hand, and no chevron.
    role_ = new GroupProfileRow({}, false, false, info);
    role_->setObjectName(QStringLiteral("groupMemberProfileRole"));
    role_->setDivider(true);
    role_->setCursor(Qt::ArrowCursor);
    joined_ = new GroupProfileRow({}, false, false, info);
    joined_->setObjectName(QStringLiteral("groupMemberProfileJoined"));
    joined_->setDivider(true);
    joined_->setCursor(Qt::ArrowCursor);
    shared_ = new GroupProfileRow({}, true, false, info);
    shared_->setObjectName(QStringLiteral("groupMemberProfileSharedGroups"));
    info->addRow(role_);
    info->addRow(joined_);
    info->addRow(shared_);
    column->addWidget(info);

    // The administration card.
    auto* admin = new ProfileCard(content);
    admin->setObjectName(QStringLiteral("groupMemberProfileAdministration"));
    adminCard_ = admin;
    setAdmin_ = new GroupProfileRow(drawShield, false, false, admin);
    setAdmin_->setObjectName(QStringLiteral("groupMemberProfileSetAdmin"));
    mute_ = new GroupProfileRow({}, true, false, admin);
    mute_->setObjectName(QStringLiteral("groupMemberProfileMute"));
    remove_ = new GroupProfileRow(drawRemovePerson, false, true, admin);
    remove_->setObjectName(QStringLiteral("groupMemberProfileRemove"));
    admin->addRow(setAdmin_);
    admin->addRow(mute_);
    admin->addRow(remove_);
    column->addWidget(admin);

    // Report.
    auto* reportCard = new ProfileCard(content);
    reportCard->setObjectName(QStringLiteral("groupMemberProfileReportCard"));
    reportCard_ = reportCard;
    report_ = new GroupProfileRow(profileSymbol(ProfileSymbol::Flag), false, true, reportCard);
    report_->setObjectName(QStringLiteral("groupMemberProfileReport"));
    reportCard->addRow(report_);
    column->addWidget(reportCard);
    column->addStretch(1);
    scroll->setWidget(holder);

    // The back button page wraps the scroll area and takes it in its constructor, so the scroll
    // area is made without a parent and handed to page_ once that exists.
    page_ = new AppBackButton(texts.pick("成员资料", "Member profile"), scroll, QStringLiteral("/chats"), this);
    scroll->setParent(page_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page_);

    connect(message_, &QAbstractButton::clicked, this, [this] { openDirectChat(); });
    connect(voice_, &QAbstractButton::clicked, this,
            [this] { startDetached(startCall(QStringLiteral("AUDIO")), kTag, QStringLiteral("voiceCall")); });
    connect(video_, &QAbstractButton::clicked, this,
            [this] { startDetached(startCall(QStringLiteral("VIDEO")), kTag, QStringLiteral("videoCall")); });
    // The member is read at the moment of the click, so the route receives the current user data
    // and not what was known when the page was built.
    connect(shared_, &QAbstractButton::clicked, this, [this] {
        const UserSummary user = currentMember().user;
        startDetached(awaitClosing(pushRoute(QStringLiteral("/common-groups"), QVariant::fromValue(user))), kTag,
                      QStringLiteral("commonGroups"));
    });
    connect(setAdmin_, &QAbstractButton::clicked, this,
            [this] { startDetached(confirmSetAdmin(), kTag, QStringLiteral("setAdmin")); });
    connect(mute_, &QAbstractButton::clicked, this,
            [this] { startDetached(toggleMute(), kTag, QStringLiteral("mute")); });
    connect(remove_, &QAbstractButton::clicked, this,
            [this] { startDetached(confirmRemove(), kTag, QStringLiteral("remove")); });
    connect(report_, &QAbstractButton::clicked, this,
            [this] { startDetached(report(), kTag, QStringLiteral("report")); });
}

// The single source for what the page shows and permits. A copy stored after a successful role or
// mute change comes first, then the entry with the same user id in the view model's group, then
// the member the page was opened with. The last case also covers someone no longer in the list, so
// there is always a member to draw.
GroupMember GroupMemberProfilePage::currentMember() const
{
    if (override_)
        return *override_;
    if (args_.detail) {
        for (const GroupMember& member : args_.detail->group()->members) {
            if (member.user->id == args_.member.user->id)
                return member;
        }
    }
    return args_.member;
}

// Without a view model, or while the group doesn't know the signed-in user's id, the answer is
// false and the member is treated as somebody else.
bool GroupMemberProfilePage::isMe() const
{
    if (!args_.detail)
        return false;
    const std::optional<QString>& me = args_.detail->group()->myUserId;
    return me && *me == currentMember().user->id;
}

// Only an owner looking at a plain member passes. Whenever this holds, canMuteOrRemove() holds as
// well, so the admin row never stands alone in its card.
bool GroupMemberProfilePage::canSetAdmin() const
{
    if (!args_.detail || isMe())
        return false;
    return args_.detail->group().myRole() == GroupRole::Owner && currentMember().role == GroupRole::Member;
}

// The owner may act on admins and plain members, an admin on plain members only, and a plain
// member on nobody. For example, an admin viewing another admin gets false, and so does anyone
// viewing the owner.
bool GroupMemberProfilePage::canMuteOrRemove() const
{
    if (!args_.detail || isMe())
        return false;
    const GroupRole role = currentMember().role;
    if (role == GroupRole::Owner)
        return false;
    const GroupRole mine = args_.detail->group().myRole();
    return mine == GroupRole::Owner || (mine == GroupRole::Admin && role == GroupRole::Member);
}

QString GroupMemberProfilePage::memberName() const
{
    return userDisplayName(currentMember().user, languageOf(appTextsOf(this)));
}

// Redraws at once, because the enabled state of the administration and report rows is derived from
// busy_ in rebuild().
void GroupMemberProfilePage::setBusy(bool busy)
{
    busy_ = busy;
    rebuild();
}

// The callback is kept in a coroutine's frame, which can outlast the page, so it holds a QPointer
// and does nothing once the page is destroyed.
std::function<void()> GroupMemberProfilePage::busyStarter()
{
    QPointer<GroupMemberProfilePage> self(this);
    return [self] {
        if (self)
            self->setBusy(true);
    };
}

// Refills all widgets from the current state and can be called any number of times. It takes the
// member once at the top, so the header and rows agree with each other within one pass.
void GroupMemberProfilePage::rebuild()
{
    const AppLocalizations texts = appTextsOf(this);
    const GroupMember member = currentMember();
    const UserSummary& user = member.user;

    // Starts from the avatar's present configuration, so the size and presence setting made in
    // build() survive. An empty address becomes no address at all.
    UserAvatarConfig avatar = avatar_->config();
    avatar.name = userProfileName(user, languageOf(texts));
    avatar.avatarUrl = user->avatarUrl.isEmpty() ? std::nullopt : std::optional<QString>(user->avatarUrl);
    avatar.online = user->online;
    avatar.deleted = user->deleted;
    avatar_->setConfig(avatar);
    name_->setText(userDisplayName(user, languageOf(texts)));
    if (user->deleted)
        status_->setText(texts.pick("该账号已注销", "This account has been deleted"));
    else if (user->online)
        status_->setText(texts.pick("在线", "Online"));
    else
        status_->setText(texts.pick("离线", "Offline"));

    const bool me = isMe();
    // On one's own profile the tiles and the report card are hidden. For a deleted account only
    // the call tiles are disabled; messaging stays available.
    actions_->setVisible(!me);
    voice_->setEnabled(!user->deleted);
    video_->setEnabled(!user->deleted);

    const QString notAvailable = texts.pick("暂无", "Not available");
    role_->setTexts(texts.pick("群内角色", "Role in group"), groupRoleLabel(member.role, texts));
    QString joined = notAvailable;
    // Converted to local time before formatting, because the day can differ: a join at 23:30 UTC
    // falls on the next day for a user at UTC+8. A missing or invalid time keeps "Not available".
    if (member.joinedAt && member.joinedAt->isValid())
        joined = formatDateSkeleton(member.joinedAt->toLocalTime(), QStringLiteral("yMMMd"), localeTagOf(texts));
    joined_->setTexts(texts.pick("加入时间", "Joined"), joined);
    QString shared = notAvailable;
    // A count of zero is shown as "0 common groups"; "Not available" means that no count has
    // arrived.
    if (commonCount_)
        shared = QString::number(*commonCount_) + texts.pick(" 个共同群聊", " common groups");
    shared_->setTexts(texts.pick("共同群聊", "Shared groups"), shared);

    const bool setAdmin = canSetAdmin();
    const bool muteOrRemove = canMuteOrRemove();
    adminCard_->setVisible(setAdmin || muteOrRemove);
    setAdmin_->setVisible(setAdmin);
    setAdmin_->setTexts(texts.pick("设为管理员", "Set as admin"), QString());
    // The divider belongs under this row only when another row follows it.
    setAdmin_->setDivider(muteOrRemove);
    const bool muted = isMemberMuted(member, appClock());
    mute_->setVisible(muteOrRemove);
    mute_->setTexts(texts.pick("禁言", "Mute"),
                    muted ? texts.pick("已禁言", "Muted") : texts.pick("未禁言", "Not muted"));
    // The symbol shows what a tap will do: crossed while the member can still speak, with sound
    // waves while muted. `muted` is captured by value since the row calls this on later paints.
    mute_->setSymbol([muted](QPainter& painter, const QRectF& box, const QColor& color) {
        drawSpeaker(painter, box, color, !muted);
    });
    mute_->setDivider(true);
    remove_->setVisible(muteOrRemove);
    remove_->setTexts(texts.pick("移出群组", "Remove from group"), QString());
    // Just these rows and the report row are greyed out while busy. The message and call tiles
    // stay enabled, which is why openDirectChat() and startCall() test busy_ themselves.
    for (GroupProfileRow* row : {setAdmin_, mute_, remove_})
        row->setEnabled(!busy_);

    reportCard_->setVisible(!me);
    report_->setTexts(texts.pick("举报", "Report"), QString());
    report_->setEnabled(!busy_);
}

// Fills in the shared groups row after the page has appeared. It runs once per page, and a failure
// is silent because the row already has a fallback text.
QCoro::Task<void> GroupMemberProfilePage::loadCommonGroupCount()
{
    const std::shared_ptr<UsersRepository> users = services_.users;
    if (!users)
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    const QString userId = args_.member.user->id;
    const std::optional<QString> noCursor;
    // One group per page is enough, because only the total in the answer is used and the listed
    // groups are ignored.
    const std::optional<qint64> limit = 1;
    try {
        auto asking = users->listCommonGroups(userId, noCursor, limit);
        const CommonGroupsResult result = co_await std::move(asking);
        if (!*alive)
            co_return;
        commonCount_ = result.total;
        rebuild();
    } catch (...) {
        // The row keeps "Not available".
    }
}

// Opens the chat without a request to create the conversation first: it passes what the cache has
// for this peer or, without a cache, a conversation with nothing but the peer filled in.
void GroupMemberProfilePage::openDirectChat()
{
    if (busy_)
        return;
    const UserSummary user = currentMember().user;
    DirectChatRouteArgs args;
    if (services_.directs) {
        args.conversation = services_.directs->forPeer(user);
    } else {
        DirectConversation::Fields fields;
        fields.peer = user;
        args.conversation = DirectConversation(fields);
    }
    // A callable that does nothing, and not an empty std::function, because calling an empty one
    // throws std::bad_function_call.
    args.onChanged = [] {};
    startDetached(awaitClosing(pushRoute(QStringLiteral("/chat-detail"), QVariant::fromValue(args))), kTag,
                  QStringLiteral("directChat"));
}

// Runs in stages: checks, microphone permission for "AUDIO", opening the conversation, then the
// call route. A refusal or an exception is only noted inside the try block and dealt with after
// it, so trouble in the explaining dialog isn't reported as a conversation that failed to open.
QCoro::Task<void> GroupMemberProfilePage::startCall(QString callType)
{
    const GroupMember member = currentMember();
    if (member.user->deleted || busy_)
        co_return;
    if (guardAlreadyOnCall(this))
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    // Copies of the services and the member let the steps below go on without reading the page. If
    // it closes while the permission is being asked, the conversation is still opened from these
    // copies, and the alive check then keeps the call from starting.
    const GroupMemberProfileServices services = services_;
    setBusy(true);
    std::exception_ptr failure;
    bool refused = false;
    try {
        if (callType == QLatin1String("AUDIO")) {
            // Stays false when there is no permission service, so that case is handled like a
            // refusal. Other call types skip this block and go straight to the conversation.
            bool granted = false;
            if (services.permissions) {
                auto asking = services.permissions->ensureMicrophonePermission();
                granted = co_await std::move(asking);
            }
            refused = !granted;
        }
        if (!refused) {
            // Throwing leads a missing repository into the same catch block as a failed request,
            // so both end in the toast below.
            if (!services.conversations)
                throw StateError(QStringLiteral("No conversation repository."));
            auto opening = services.conversations->openDirect(member.user->id);
            const ConversationDto conversation = co_await std::move(opening);
            // A call may have started while the conversation opened.
            if (*alive && !guardAlreadyOnCall(this)) {
                CallStartArgs args;
                args.peer = member.user;
                args.conversationId = conversation.id;
                args.callType = callType;
                const QVariant extra = QVariant::fromValue(args);
                auto pushing = pushRoute(QStringLiteral("/call"), extra);
                co_await std::move(pushing);
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (refused && *alive) {
        auto explaining = showMicrophoneDeniedDialog();
        co_await std::move(explaining);
    }
    if (failure && *alive) {
        const QString fallback =
            appTextsOf(this).pick("无法打开对话，请重试。", "Failed to open conversation. Please try again.");
        // An exception may yield no text, and then no toast appears.
        if (const std::optional<QString> text = errorMessageOfException(failure, fallback))
            showToast(*text);
    }
    // Reached after success, refusal and failure alike, so the page doesn't stay busy. It comes
    // after the dialog and the awaited route, which means the rows stay disabled during both.
    if (*alive)
        setBusy(false);
}

QCoro::Task<void> GroupMemberProfilePage::showMicrophoneDeniedDialog()
{
    // The calls' own microphone dialog, with the same texts and buttons; a
    // close without a choice answers false, as Cancel does.
    const std::shared_ptr<bool> alive = alive_;
    // Copied before the dialog is awaited, because services_ goes away with the page.
    const std::shared_ptr<PermissionService> permissions = services_.permissions;
    auto asking = showMicrophonePermissionDialog(this);
    const bool openSettings = co_await std::move(asking);
    if (!*alive || !openSettings || !permissions)
        co_return;
    auto opening = permissions->openSystemAppSettings();
    co_await std::move(opening);
}

// The name, texts and member are fixed before the question is asked, so the toast speaks of the
// same person and role the user confirmed, even if the group changes meanwhile. The view model is
// held by its own shared pointer, which keeps it alive for the whole operation.
QCoro::Task<void> GroupMemberProfilePage::confirmSetAdmin()
{
    if (busy_ || !args_.detail)
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<GroupDetailViewModel> detail = args_.detail;
    const AppLocalizations texts = appTextsOf(this);
    const GroupMember member = currentMember();
    const QString name = memberName();
    ConfirmDialogRequest request(
        texts.pick("设为管理员", "Set as admin"),
        texts.pick("确定将 " + name + " 设为群管理员吗？", "Set " + name + " as a group admin?"),
        texts.pick("设为管理员", "Set as admin"));
    const QString userId = member.user->id;
    auto setting = confirmMemberChange(std::move(request), alive, busyStarter(),
                                       [detail, userId] { return detail->setMemberRole(userId, GroupRole::Admin); });
    const std::optional<bool> done = co_await std::move(setting);
    // Nothing to clean up here: either the user declined and the page never became busy, or the
    // page is gone.
    if (!done)
        co_return;
    if (*done) {
        GroupMember::Changes changes;
        changes.role = GroupRole::Admin;
        // Stored before setBusy(false), whose rebuild then shows the new role and hides the admin
        // row without waiting for the group to be reloaded. No suspension lies between the last
        // alive check and this point, so the page still exists.
        override_ = member.copyWith(changes);
        showToast(texts.pick(name + " 已成为管理员。", name + " is now an admin."));
    } else {
        showMemberFailureToast(*detail, texts);
    }
    setBusy(false);
}

QCoro::Task<void> GroupMemberProfilePage::toggleMute()
{
    if (busy_ || !args_.detail)
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<GroupDetailViewModel> detail = args_.detail;
    const AppLocalizations texts = appTextsOf(this);
    const GroupMember member = currentMember();
    const QString name = memberName();
    // Worked out again with the clock at the tap, not taken from the last redraw. This one value
    // decides the question, the request and the toast, so the three can't disagree.
    const bool muted = isMemberMuted(member, appClock());
    ConfirmDialogRequest request;
    if (muted) {
        request = ConfirmDialogRequest(
            texts.pick("解除禁言", "Unmute"),
            texts.pick("确定解除 " + name + " 在此群组的禁言吗？", "Unmute " + name + " in this group?"),
            texts.pick("解除禁言", "Unmute"));
    } else {
        request = ConfirmDialogRequest(texts.pick("禁言", "Mute"),
                                       texts.pick("禁言后，" + name + " 将无法在此群组发送消息，直到解除禁言。",
                                                  "Mute " + name + " in this group until unmuted?"),
                                       texts.pick("禁言", "Mute"));
    }
    const QString userId = member.user->id;
    // Sends the opposite of the present state: a member who isn't muted gets a ban of true, a
    // muted one gets false.
    auto banning = confirmMemberChange(std::move(request), alive, busyStarter(),
                                       [detail, userId, muted] { return detail->setMemberChatBan(userId, !muted); });
    const std::optional<bool> done = co_await std::move(banning);
    if (!done)
        co_return;
    if (*done) {
        GroupMember::Changes changes;
        // The local copy mirrors the request. Unmuting sets chatBanned to false and also clears
        // the end time, so none is left behind on a member who may speak again; muting sets the
        // flag and leaves the end time alone.
        changes.chatBanned = !muted;
        changes.clearChatBannedUntil = muted;
        override_ = member.copyWith(changes);
        if (muted)
            showToast(texts.pick("已解除 " + name + " 的禁言。", name + " is unmuted."));
        else
            showToast(texts.pick("已禁言 " + name + "。", name + " is muted."));
    } else {
        showMemberFailureToast(*detail, texts);
    }
    setBusy(false);
}

// Unlike the role and mute flows, success stores no changed copy of the member, because the page
// is about to close.
QCoro::Task<void> GroupMemberProfilePage::confirmRemove()
{
    if (busy_ || !args_.detail)
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<GroupDetailViewModel> detail = args_.detail;
    const AppLocalizations texts = appTextsOf(this);
    const GroupMember member = currentMember();
    const QString name = memberName();
    ConfirmDialogRequest request(texts.pick("移出群组", "Remove from group"),
                                 texts.pick("将 " + name + " 移出群组。", name + " will be removed from this group."),
                                 texts.pick("移出群组", "Remove from group"));
    request.destructive = true;
    const QString userId = member.user->id;
    auto removing = confirmMemberChange(std::move(request), alive, busyStarter(),
                                        [detail, userId] { return detail->removeMember(userId); });
    const std::optional<bool> done = co_await std::move(removing);
    if (!done)
        co_return;
    // On failure the page stays open, so it has to become usable again; the reason comes from the
    // view model.
    if (!*done) {
        setBusy(false);
        showMemberFailureToast(*detail, texts);
        co_return;
    }
    showToast(texts.pick("已将 " + name + " 移出群组。", name + " was removed from the group."));
    // Pops only when this page is the topmost one. If another page has been opened over it in the
    // meantime, pop() would close that one instead.
    AppRouter* router = AppRouter::of(this);
    if (router && router->topPage() == this)
        router->pop();
}

// Needs no view model, only the user's id, so it also works on a page opened without a group. The
// busy state is driven by the report flow through the callback, which may be called after the page
// has closed and therefore goes through a QPointer. Nothing of the page is used after the await.
QCoro::Task<void> GroupMemberProfilePage::report()
{
    if (busy_)
        co_return;
    QPointer<GroupMemberProfilePage> self(this);
    const QString userId = currentMember().user->id;
    auto reporting = reportUserFromMemberPage(
        this, userId,
        [self](bool busy) {
            if (self)
                self->setBusy(busy);
        },
        services_.users);
    co_await std::move(reporting);
}

}  // namespace quillo

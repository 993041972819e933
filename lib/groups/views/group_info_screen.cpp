/*
 * Builds a group's info page and runs what its rows and buttons start. The constructor sets up a
 * fixed frame and connects to the group's view model and the wallpaper controller. Each change
 * signal leads to rebuild(), which shows a skeleton until the first load is done and after that
 * replaces the whole content with freshly made widgets. Taps go through run() into coroutines that
 * open routes, sheets or flows. After a wait they test the shared alive_ flag before touching the
 * screen again. The page hands its result, such as a message id, to the router when it pops.
 */
#include "lib/groups/views/group_info_screen.h"

#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/toast_controller.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/app_back_button.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/group_avatar.h"
#include "lib/app/widgets/components/loading_skeleton.h"
#include "lib/app/widgets/components/round_icon_button.h"
#include "lib/app/widgets/components/user_avatar.h"
#include "lib/app/widgets/mute_duration_sheet.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/contacts/views/info_icons.h"
#include "lib/contacts/views/info_views.h"
#include "lib/contacts/views/report_actions.h"
#include "lib/groups/group_detail_view_model.h"
#include "lib/groups/group_exit_flows.h"
#include "lib/groups/group_info_check_in.h"
#include "lib/groups/group_join_requests_args.h"
#include "lib/groups/group_meeting_actions.h"
#include "lib/groups/group_member_route_args.h"
#include "lib/groups/group_settings_args.h"
#include "lib/groups/views/edit_group_screen.h"
#include "lib/groups/views/group_info_icons.h"
#include "lib/meetings/voice_meeting.h"
#include "lib/settings/wallpapers/conversation_wallpaper_controller.h"
#include "lib/settings/wallpapers/views/chat_background_list.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("GroupInfoScreen");
constexpr int kBlockSpacing = 14;
constexpr int kEditButtonSize = 40;

// The fallback that toastError() passes along with the view model's last error.
QString genericError(const AppLocalizations& texts)
{
    return texts.pick("出错了，请重试。", "Something went wrong. Please try again.");
}

// A lighter red on dark themes. Because the widget is asked at call time, the colour follows the
// theme as it is when the content is built.
QColor dangerColor(const QWidget* widget)
{
    return isDarkTheme(widget) ? QColor(0xFF, 0x6B, 0x6B) : QColor(0xFA, 0x51, 0x51);
}

// The 2 px ring in the card colour around one avatar of the stack.
class AvatarRing : public QWidget {
public:
    explicit AvatarRing(QWidget* parent) : QWidget(parent)
    {
        // Clicks pass through the ring to what lies below, so a tap on the avatars still reaches
        // the members row.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(MemberAvatarStack::kAvatarSize, MemberAvatarStack::kAvatarSize);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(themeColorsOf(this).surface, 2));
        painter.setBrush(Qt::NoBrush);
        // The 2 px pen is centred on the ellipse's outline, so the outline is pulled in by 1 px on
        // each side. The stroke then ends exactly at the widget's edge instead of being clipped.
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
};

// The red pill of the join requests row.
QLabel* joinRequestBadge(int count, QWidget* parent)
{
    auto* badge = new QLabel(joinRequestBadgeText(count), parent);
    badge->setObjectName(QStringLiteral("groupInfoJoinRequestsBadge"));
    badge->setAlignment(Qt::AlignCenter);
    badge->setFont(appFont(11, QFont::Bold));
    // The minimum is wider than the fixed height of 18, so a single digit still gives a pill and
    // not a circle. With margins of 6 on both sides, 22 leaves 10 px for the text before the badge
    // has to grow.
    badge->setMinimumWidth(22);
    badge->setFixedHeight(18);
    badge->setContentsMargins(6, 0, 6, 0);
    // The radius of 9 is half the fixed height of 18, which makes the ends fully round. Change the
    // two together.
    badge->setStyleSheet(QStringLiteral("QLabel { background: #FA5151; color: white; border-radius: 9px; }"));
    return badge;
}

// A pulsing placeholder of a fixed size, used as the trailing widget of a row whose number isn't
// loaded yet. It may be made without a parent when it is handed to a row afterwards.
QWidget* skeletonBlock(qreal width, qreal height, qreal radius, const QString& name, QWidget* parent)
{
    auto* pulse = new SkeletonPulse(new SkeletonBone(width, height, radius), parent);
    pulse->setObjectName(name);
    pulse->setFixedSize(qRound(width), qRound(height));
    return pulse;
}

// What the page opens and waits for, or not.
QCoro::Task<QVariant> pushRoute(QPointer<AppRouter> router, QString location, QVariant extra)
{
    // The arguments are taken by value, so they live in the coroutine's own frame while the page
    // is open. With no router the answer is an invalid QVariant; callers that read it treat that
    // like a page closed without a choice.
    if (!router)
        co_return QVariant();
    auto pushing = router->push(location, extra);
    const QVariant answer = co_await std::move(pushing);
    co_return answer;
}

}  // namespace

// Counts up to 99 are shown as they are; 100 and above become "99+", which keeps the badge narrow.
QString joinRequestBadgeText(int count)
{
    if (count >= 100)
        return QStringLiteral("99+");
    return QString::number(count);
}

// Lays the first members out from left to right, each shifted by kStep, and sizes itself to fit.
// The stack is not updated later; the screen makes a new one with each rebuild.
MemberAvatarStack::MemberAvatarStack(const QList<UserSummary>& members, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("groupInfoMemberStack"));
    shown_ = static_cast<int>(std::min<qsizetype>(members.size(), kMaxShown));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Without this exit the width formula below would give kAvatarSize - kStep for no members at
    // all, which is not the width of an empty stack.
    if (shown_ == 0) {
        setFixedSize(0, 0);
        return;
    }
    // The first avatar takes its full width and each further one adds kStep. Three avatars
    // therefore need 2 * kStep + kAvatarSize.
    setFixedSize((shown_ - 1) * kStep + kAvatarSize, kAvatarSize);
    const TextLanguage language = appTextsOf(this).isChinese() ? TextLanguage::Chinese : TextLanguage::English;
    for (int i = 0; i < shown_; ++i) {
        const UserSummary& user = members.at(i);
        UserAvatarConfig config;
        // The name the member rows show, so that the initials match them.
        config.name = userDisplayName(user, language);
        if (!user->avatarUrl.isEmpty())
            config.avatarUrl = user->avatarUrl;
        config.size = kAvatarSize;
        auto* avatar = new UserAvatar(config, this);
        avatar->move(i * kStep, 0);
        // Sibling widgets stack in the order they are created. The ring must come after its own
        // avatar to lie on top of it, and the next avatar in turn covers both where they overlap.
        auto* ring = new AvatarRing(this);
        ring->move(i * kStep, 0);
    }
}

// Order matters here: the frame and edit_ must exist before the first rebuild(), since that fills
// bodyLayout_ and sets the button's visibility. Both detail and wallpaper may be null, and each is
// tested before use.
GroupInfoScreen::GroupInfoScreen(GroupChatInfoArgs args, QWidget* parent) : QWidget(parent), args_(std::move(args))
{
    setObjectName(QStringLiteral("groupInfoScreen"));
    const AppLocalizations texts = appTextsOf(this);
    // The pin state is copied from the group once. From then on the switch is drawn from pinned_,
    // which onPinChanged() updates, and not from the group.
    if (args_.detail)
        pinned_ = args_.detail->group()->pinned;

    const InfoPageFrame frame =
        buildInfoPageFrame(this, texts.pick("群组信息", "Group info"), QStringLiteral("groupInfoScroll"));
    bodyLayout_ = frame.panel;
    back_ = frame.back;
    // The top bar's edit button: a pen.
    edit_ = new RoundIconButton(
        kEditButtonSize,
        [](QPainter& painter, const QColor& color) {
            // The 20 px symbol is centred in the 40 px button: (40 - 20) / 2 = 10. The rectangle
            // has to be adapted if kEditButtonSize changes.
            groupInfoIcon(GroupInfoIcon::edit, color).paint(&painter, QRect(10, 10, 20, 20));
        },
        this);
    edit_->setObjectName(QStringLiteral("groupInfoEdit"));
    edit_->setToolTip(texts.pick("编辑群组", "Edit group"));
    edit_->setAccessibleName(edit_->toolTip());
    // edit_ is a child of the screen and not of the replaceable content, so this connection is
    // made once and survives each rebuild.
    connect(edit_, &QAbstractButton::clicked, this, [this] { run(openEditGroup(), "openEditGroup"); });

    if (args_.detail) {
        GroupDetailViewModel* detail = args_.detail.get();
        connect(detail, &ViewModelBase::changed, this, [this] { onDetailChanged(); });
        connect(detail, &GroupDetailViewModel::meetingControllerStream, this,
                [this](std::shared_ptr<VoiceMeeting> meeting) {
                    // A meeting may arrive while another page lies on top of this one. The room is
                    // opened from here just when this page is the one in front.
                    if (isShownRoute())
                        showMeetingRoom(meeting);
                });
    }
    if (args_.wallpaper) {
        connect(args_.wallpaper.get(), &ConversationWallpaperController::changed, this, [this] {
            backgroundCheck();
            rebuild();
        });
    }
    rebuild();
    // The rebuild above has already put the skeleton up, so the page has something to show while
    // this load runs. A view model that was loaded before is shown at once and not asked again.
    if (args_.detail && !firstLoadDone())
        run(args_.detail->ensureLoaded(), "ensureLoaded");
    backgroundCheck(true);
}

// Coroutines hold their own copy of the alive_ pointer, so they can still read the flag once the
// screen is gone. Finding false, they must return without using any member.
GroupInfoScreen::~GroupInfoScreen()
{
    *alive_ = false;
}

// Also false when there is no view model. Code that has seen true may therefore dereference
// args_.detail.
bool GroupInfoScreen::firstLoadDone() const
{
    return args_.detail && args_.detail->isLoaded();
}

// Starts a coroutine that nobody awaits. The name in `what` is handed over together with kTag to
// label the task.
void GroupInfoScreen::run(QCoro::Task<void> task, const char* what)
{
    startDetached(std::move(task), kTag, QString::fromLatin1(what));
}

void GroupInfoScreen::onDetailChanged()
{
    // Checked again on each change because canSetChatBackground() is asked of the view model,
    // whose answer can differ once the group has loaded.
    backgroundCheck();
    // The owner of the page gets the current group before the page redraws itself.
    if (args_.onGroupChanged && args_.detail)
        args_.onGroupChanged(args_.detail->group());
    rebuild();
}

// Starts loading the wallpaper library if the page could offer a background choice. It is called
// on opening and again after each change of the group or the wallpaper, so it must do nothing when
// no load is wanted.
void GroupInfoScreen::backgroundCheck(bool opening)
{
    const std::shared_ptr<ConversationWallpaperController>& wallpaper = args_.wallpaper;
    if (!args_.detail || !wallpaper || !args_.detail->canSetChatBackground() || wallpaper->hasOrganizationBackground())
        return;
    // Loading is single flight; a library that failed is asked again only
    // when the user opens the page anew, so a failing load cannot loop.
    const ChatWallpaperLibraryStatus status = wallpaper->libraryStatus();
    // An idle library is loaded on any call. A failed one is loaded when `opening` is true, which
    // the constructor alone passes; the change signal that follows a failure arrives with false
    // and stops here.
    const bool wanted =
        status == ChatWallpaperLibraryStatus::idle || (opening && status == ChatWallpaperLibraryStatus::failed);
    if (!wanted)
        return;
    run(wallpaper->loadLibrary(false), "loadLibrary");
}

bool GroupInfoScreen::isShownRoute() const
{
    // Without a router the page counts as not shown.
    AppRouter* router = AppRouter::of(this);
    return router && router->topPage() == this;
}

void GroupInfoScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The button sits 12 px from the right edge and is centred in the bar's height. At a width of
    // 400 its left edge is at 400 - 12 - 40 = 348. It isn't part of a layout, so it has to be
    // placed on each resize.
    edit_->move(width() - 12 - kEditButtonSize, (AppBackButton::kBarHeight - kEditButtonSize) / 2);
    // The button overlaps the frame's bar, a sibling, and has to stay above it to be seen and
    // clicked.
    edit_->raise();
}

// Brings the page in line with the current state by replacing the content as a whole. Any pointer
// to a widget inside the old content is out of date afterwards, so buildContent() sets all of them
// anew.
void GroupInfoScreen::rebuild()
{
    const bool loaded = firstLoadDone();
    // The order of the test matters: `loaded` is false for a null view model, so the second half
    // is not evaluated then.
    edit_->setVisible(loaded && args_.detail->canEditGroupInfo());
    if (content_) {
        // A rebuild is often started by a signal from a widget inside this content, such as the
        // pin switch. Deleting at once would destroy the sender while it is still running its
        // handler, so the content is hidden now and deleted by the event loop.
        content_->hide();
        content_->deleteLater();
        content_ = nullptr;
    }
    if (!loaded) {
        // Further changes before the first load is done keep the same skeleton, so its animation
        // doesn't restart and no second one is added.
        if (!skeleton_) {
            skeleton_ = new GroupInfoSkeleton();
            skeleton_->setObjectName(QStringLiteral("groupInfoSkeleton"));
            bodyLayout_->addWidget(skeleton_);
            bodyLayout_->addStretch(1);
        }
        return;
    }
    if (skeleton_) {
        skeleton_->hide();
        skeleton_->deleteLater();
        skeleton_ = nullptr;
        // This also takes out the stretch that was added below the skeleton; left in place, it
        // would take up space above the content. Deleting a layout item does not delete its
        // widget, which is why the skeleton gets its own deleteLater().
        while (QLayoutItem* item = bodyLayout_->takeAt(0))
            delete item;
    }
    auto* content = new QWidget();
    content_ = content;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kBlockSpacing);
    buildContent(column, content);
    // Takes up the spare height, so the blocks stay together at the top when the content is
    // shorter than the page.
    column->addStretch(1);
    bodyLayout_->addWidget(content);
    // At once, so that the rows are there for the next input event.
    content->show();
}

// Fills a new content widget from top to bottom: header, quick actions, conversation card, members
// card and the ways out. It must be called after the first load, because it dereferences the view
// model without a test. Members for optional widgets are set to null first, so that none keeps
// pointing into the content just discarded.
void GroupInfoScreen::buildContent(QVBoxLayout* column, QWidget* content)
{
    const AppLocalizations texts = appTextsOf(this);
    const GroupDetailViewModel& detail = *args_.detail;
    const GroupConversation& group = detail.group();
    const bool locked = group->lockedAt.has_value();
    const bool owner = group.myRole() == GroupRole::Owner;
    const bool ownerOrAdmin = group.isOwnerOrAdmin();
    const QColor accent = themeColorsOf(this).primary;
    const QColor muted = themeColorsOf(this).secondaryText;
    // The view model's count wins if it has one; otherwise the length of the member list stands
    // in. With a count of 230 and 5 listed members, the page says 230.
    const int memberCount = detail.memberCount().value_or(static_cast<int>(group->memberUsers.size()));

    // The header.
    auto* header = new QWidget(content);
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(0, 8, 0, 0);
    headerColumn->setSpacing(6);
    std::optional<QString> avatarUrl;
    // An empty address is turned into "no value", so the avatar isn't given an empty string as an
    // address.
    if (!group->avatarUrl.isEmpty())
        avatarUrl = group->avatarUrl;
    headerAvatar_ = new GroupAvatar(group->name, avatarUrl, 84, header);
    headerAvatar_->setObjectName(QStringLiteral("groupInfoAvatar"));
    headerColumn->addWidget(headerAvatar_, 0, Qt::AlignHCenter);
    name_ = new QLabel(group->name, header);
    name_->setObjectName(QStringLiteral("groupInfoName"));
    // The name is free text. Without the plain format QLabel could take something like "<b>x</b>"
    // for markup and render it.
    name_->setTextFormat(Qt::PlainText);
    name_->setFont(appFont(22, QFont::ExtraBold));
    name_->setAlignment(Qt::AlignHCenter);
    name_->setWordWrap(true);
    headerColumn->addWidget(name_);
    subtitle_ = new QLabel(texts.pick("群组 · %1 位成员", "Group · %1 members").arg(memberCount), header);
    subtitle_->setObjectName(QStringLiteral("groupInfoSubtitle"));
    subtitle_->setFont(appFont(13));
    subtitle_->setAlignment(Qt::AlignHCenter);
    // Kept in a variable because the member count further down uses the same muted colour.
    QPalette mutedPalette = subtitle_->palette();
    mutedPalette.setColor(QPalette::WindowText, muted);
    subtitle_->setPalette(mutedPalette);
    headerColumn->addWidget(subtitle_);
    description_ = nullptr;
    if (!group->description.isEmpty()) {
        description_ = new QLabel(group->description, header);
        description_->setObjectName(QStringLiteral("groupInfoDescription"));
        description_->setTextFormat(Qt::PlainText);
        description_->setFont(appFont(14));
        description_->setAlignment(Qt::AlignHCenter);
        description_->setWordWrap(true);
        headerColumn->addWidget(description_);
    }
    column->addWidget(header);

    // The quick actions.
    auto* actions = new QHBoxLayout();
    actions->setSpacing(12);
    searchTile_ =
        new InfoRoundActionButton(infoIcon(InfoIconKind::search, accent), texts.pick("搜索", "Search"), content);
    searchTile_->setObjectName(QStringLiteral("groupInfoSearch"));
    // Search isn't done on this page. It closes with a fixed answer, and whoever opened the page
    // acts on it.
    connect(searchTile_, &InfoTapRow::tapped, this, [this] { close(QString::fromLatin1(kGroupInfoAnswerSearch)); });
    actions->addWidget(searchTile_, 1);
    // In a locked group the tile is absent and the pointer stays null, which addPeople() tests. In
    // an unlocked one the tile is there but disabled if the member's role doesn't satisfy the
    // group's addMembers setting.
    addPeopleTile_ = nullptr;
    if (!locked) {
        addPeopleTile_ = new InfoRoundActionButton(groupInfoIcon(GroupInfoIcon::addPeople, accent),
                                                   texts.pick("添加成员", "Add people"), content);
        addPeopleTile_->setObjectName(QStringLiteral("groupInfoAddPeople"));
        addPeopleTile_->setActionEnabled(groupPermissionAllows(group, group->settings.addMembers));
        connect(addPeopleTile_, &InfoTapRow::tapped, this, [this] { run(addPeople(), "addPeople"); });
        actions->addWidget(addPeopleTile_, 1);
    }
    voiceTile_ = nullptr;
    if (detail.canStartGroupMeeting()) {
        voiceTile_ = new InfoRoundActionButton(infoIcon(InfoIconKind::voiceCall, accent),
                                               texts.pick("语音会议", "Voice meeting"), content);
        voiceTile_->setObjectName(QStringLiteral("groupInfoVoiceMeeting"));
        // The new tile takes over the busy state from meetingBusy_, since the tile that was tapped
        // is discarded by the rebuild.
        voiceTile_->setLoading(meetingBusy_);
        connect(voiceTile_, &InfoTapRow::tapped, this, [this] { run(onVoiceMeetingPressed(), "voiceMeeting"); });
        actions->addWidget(voiceTile_, 1);
    }
    checkInTile_ = nullptr;
    checkInSkeleton_ = nullptr;
    // There are three states: unknown shows a pulsing block as high as its fixed 78 px, not yet
    // checked in shows an active tile, and checked in today shows a disabled one with another
    // text.
    if (!detail.checkInStateKnown()) {
        auto* bone = new SkeletonBone(std::nullopt, 78, 16);
        checkInSkeleton_ = new SkeletonPulse(bone, content);
        checkInSkeleton_->setObjectName(QStringLiteral("groupInfoCheckInSkeleton"));
        checkInSkeleton_->setFixedHeight(78);
        actions->addWidget(checkInSkeleton_, 1);
    } else {
        const bool done = detail.checkedInToday();
        checkInTile_ = new InfoRoundActionButton(
            groupInfoIcon(GroupInfoIcon::checkIn, accent),
            done ? texts.pick("今日已签到", "Checked in today") : texts.pick("签到", "Check-in"), content);
        checkInTile_->setObjectName(QStringLiteral("groupInfoCheckIn"));
        checkInTile_->setActionEnabled(!done);
        checkInTile_->setLoading(detail.checkingIn());
        connect(checkInTile_, &InfoTapRow::tapped, this, [this] { run(checkIn(), "checkIn"); });
        actions->addWidget(checkInTile_, 1);
    }
    column->addLayout(actions);

    // The conversation card.
    ChatSettingsCardConfig settings;
    settings.notificationsOn = !group->muted;
    settings.pinned = pinned_;
    // Both callbacks capture the screen itself. The card that holds them lies inside the content,
    // which is a child of the screen.
    settings.onNotificationsChanged = [this](bool value) { run(onNotificationsChanged(value), "notifications"); };
    settings.onPinnedChanged = [this](bool value) { onPinChanged(value); };
    // The entry needs both the group's permission and a wallpaper controller state that allows it.
    // The entry must be made before the card, which receives it through the settings.
    chatBackground_ = nullptr;
    if (detail.canSetChatBackground() && chatBackgroundEntryVisible(true, args_.wallpaper)) {
        chatBackground_ = new ChatBackgroundList(args_.wallpaper, infoIcon(InfoIconKind::wallpaper, muted), [this] {
            run(openChatBackgroundPicker(this, args_.wallpaper), "openChatBackgroundPicker");
        });
        chatBackground_->setObjectName(QStringLiteral("groupInfoChatBackground"));
        settings.chatBackgroundEntry = chatBackground_;
    }
    auto* settingsCard = new ChatSettingsCard(settings, content);
    notifications_ = settingsCard->notificationsRow();
    notifications_->setObjectName(QStringLiteral("groupInfoNotifications"));
    pin_ = settingsCard->pinRow();
    pin_->setObjectName(QStringLiteral("groupInfoPin"));
    column->addWidget(settingsCard);

    // The members card.
    auto* membersCard = new InfoSectionCard(content);
    membersCard->setObjectName(QStringLiteral("groupInfoMembersCard"));
    shared_ = new InfoRow(infoIcon(InfoIconKind::media, muted), texts.pick("媒体、文件和链接", "Media, files & links"),
                          QString());
    shared_->setObjectName(QStringLiteral("groupInfoShared"));
    connect(shared_, &InfoTapRow::tapped, this, [this] { run(openSharedContent(), "openSharedContent"); });
    membersCard->addRow(shared_);
    membersCard->addRow(new InfoDivider());
    auto* membersTrailing = new QWidget();
    auto* membersTrailingRow = new QHBoxLayout(membersTrailing);
    membersTrailingRow->setContentsMargins(0, 0, 0, 0);
    membersTrailingRow->setSpacing(8);
    // The stack shows at most kMaxShown people, so the label next to it gives the full count.
    memberStack_ = new MemberAvatarStack(group->memberUsers, membersTrailing);
    membersTrailingRow->addWidget(memberStack_);
    auto* countLabel = new QLabel(QString::number(memberCount), membersTrailing);
    countLabel->setObjectName(QStringLiteral("groupInfoMembersCount"));
    countLabel->setFont(appFont(13));
    countLabel->setPalette(mutedPalette);
    membersTrailingRow->addWidget(countLabel);
    members_ = new InfoRow(groupInfoIcon(GroupInfoIcon::members, muted), texts.pick("成员", "Members"), QString(),
                           membersTrailing);
    members_->setObjectName(QStringLiteral("groupInfoMembers"));
    connect(members_, &InfoTapRow::tapped, this, [this] { run(openMembers(), "openMembers"); });
    membersCard->addRow(members_);
    joinRequests_ = nullptr;
    joinRequestsSkeleton_ = nullptr;
    joinRequestsBadge_ = nullptr;
    // The row exists for those who may handle requests. Its trailing widget is a skeleton while
    // the count is unknown, the red badge from 1 upwards, and nothing visible at 0.
    if (detail.canManageJoinRequests()) {
        membersCard->addRow(new InfoDivider());
        QWidget* trailing = nullptr;
        if (!detail.joinRequestCountLoaded()) {
            joinRequestsSkeleton_ = skeletonBlock(22, 18, 9, QStringLiteral("groupInfoJoinRequestsSkeleton"), nullptr);
            trailing = joinRequestsSkeleton_;
        } else if (detail.pendingJoinRequestCount() >= 1) {
            joinRequestsBadge_ = joinRequestBadge(detail.pendingJoinRequestCount(), nullptr);
            trailing = joinRequestsBadge_;
        } else {
            // An empty widget of size 0 by 0, so the row is still given a trailing widget although
            // there is nothing to show.
            trailing = new QWidget();
            trailing->setFixedSize(0, 0);
        }
        const QString icon = isDarkTheme(this) ? QStringLiteral(":/assets/icons/bug085_requests_dark.svg")
                                               : QStringLiteral(":/assets/icons/bug085_requests_light.svg");
        joinRequests_ = new InfoRow(QIcon(icon), texts.pick("入群申请", "Join requests"), QString(), trailing);
        joinRequests_->setObjectName(QStringLiteral("groupInfoJoinRequests"));
        joinRequests_->setFixedHeight(56);
        connect(joinRequests_, &InfoTapRow::tapped, this, [this] { run(openJoinRequests(), "openJoinRequests"); });
        membersCard->addRow(joinRequests_);
    }
    management_ = nullptr;
    // Owners and admins get this row; the dividers are added inside such blocks so that a missing
    // row doesn't leave two lines in a row.
    if (ownerOrAdmin) {
        membersCard->addRow(new InfoDivider());
        management_ =
            new InfoRow(groupInfoIcon(GroupInfoIcon::management, muted), texts.pick("群管理", "Group management"), {});
        management_->setObjectName(QStringLiteral("groupInfoManagement"));
        connect(management_, &InfoTapRow::tapped, this, [this] { run(openGroupManagement(), "openGroupManagement"); });
        membersCard->addRow(management_);
    }
    membersCard->addRow(new InfoDivider());
    pinnedSkeleton_ = nullptr;
    QWidget* pinnedTrailing = nullptr;
    QString pinnedValue;
    // The count may be dereferenced in the other branch because pinnedCountLoaded() is tested
    // first. Keep the two together.
    if (!detail.pinnedCountLoaded()) {
        pinnedSkeleton_ = skeletonBlock(24, 12, 6, QStringLiteral("groupInfoPinnedSkeleton"), nullptr);
        pinnedTrailing = pinnedSkeleton_;
    } else {
        pinnedValue = QString::number(*detail.pinnedMessageCount());
    }
    pinnedRow_ = new InfoRow(groupInfoIcon(GroupInfoIcon::pinned, muted), texts.pick("置顶消息", "Pinned messages"),
                             pinnedValue, pinnedTrailing);
    pinnedRow_->setObjectName(QStringLiteral("groupInfoPinned"));
    connect(pinnedRow_, &InfoTapRow::tapped, this, [this] { run(openPinnedMessages(), "openPinnedMessages"); });
    membersCard->addRow(pinnedRow_);
    column->addWidget(membersCard);

    // The ways out.
    auto* actionsCard = new InfoSectionCard(content);
    actionsCard->setObjectName(QStringLiteral("groupInfoActionsCard"));
    // Deleting the history and reporting use the ordinary text colour. Red is kept for leaving and
    // dissolving.
    const QColor normal = palette().color(QPalette::WindowText);
    const QColor red = dangerColor(this);
    deleteHistory_ = new InfoDangerRow(infoIcon(InfoIconKind::clearHistory, normal),
                                       texts.pick("删除聊天记录", "Delete chat history"), normal);
    deleteHistory_->setObjectName(QStringLiteral("groupInfoDeleteHistory"));
    connect(deleteHistory_, &InfoTapRow::tapped, this, [this] { run(deleteHistory(), "deleteHistory"); });
    actionsCard->addRow(deleteHistory_);
    report_ = nullptr;
    // Owners don't get the report row for their own group. They get the dissolve row at the end of
    // the card instead, so one of the two is present in each case.
    if (!owner) {
        actionsCard->addRow(new InfoDivider());
        report_ =
            new InfoDangerRow(infoIcon(InfoIconKind::report, normal), texts.pick("举报群组", "Report group"), normal);
        report_->setObjectName(QStringLiteral("groupInfoReport"));
        connect(report_, &InfoTapRow::tapped, this, [this] { run(reportGroup(), "reportGroup"); });
        actionsCard->addRow(report_);
    }
    actionsCard->addRow(new InfoDivider());
    leave_ = new InfoDangerRow(groupInfoIcon(GroupInfoIcon::leave, red), texts.pick("退出群组", "Leave group"), red);
    leave_->setObjectName(QStringLiteral("groupInfoLeave"));
    connect(leave_, &InfoTapRow::tapped, this, [this] { run(leaveGroup(), "leaveGroup"); });
    actionsCard->addRow(leave_);
    dissolve_ = nullptr;
    if (owner) {
        actionsCard->addRow(new InfoDivider());
        dissolve_ = new InfoDangerRow(groupInfoIcon(GroupInfoIcon::dissolve, red),
                                      texts.pick("解散群组", "Dissolve group"), red);
        dissolve_->setObjectName(QStringLiteral("groupInfoDissolve"));
        connect(dissolve_, &InfoTapRow::tapped, this, [this] { run(dissolveGroup(), "dissolveGroup"); });
        actionsCard->addRow(dissolve_);
    }
    column->addWidget(actionsCard);
}

// Pops this page with its answer. If another page is on top or nothing can be popped, the call
// does nothing; otherwise a late answer would close the wrong page.
void GroupInfoScreen::close(const QVariant& answer)
{
    AppRouter* router = AppRouter::of(this);
    if (router && router->canPop() && router->topPage() == this)
        router->pop(answer);
}

void GroupInfoScreen::toastError()
{
    const AppLocalizations texts = appTextsOf(this);
    const std::optional<ApiError> error = args_.detail ? args_.detail->lastError() : std::nullopt;
    const std::optional<QString> message = errorMessageOf(error, genericError(texts));
    // errorMessageOf() may give no text for an error, and then no toast appears.
    if (message)
        showToast(*message);
}

// ---- the controls -------------------------------------------------------------

QCoro::Task<void> GroupInfoScreen::onVoiceMeetingPressed()
{
    const std::shared_ptr<GroupDetailViewModel> detail = args_.detail;
    // meetingBusy_ covers the time a join is under way, so a second tap doesn't send a second
    // request.
    if (meetingBusy_ || !detail)
        co_return;
    if (const std::shared_ptr<VoiceMeeting> live = detail->liveMeeting()) {
        showMeetingRoom(live);
        co_return;
    }
    const std::shared_ptr<bool> alive = alive_;
    const std::optional<Meeting> meeting = detail->group()->activeMeeting;
    if (meeting && meeting->isOngoing()) {
        // The flag must be set before the rebuild, because the new tile reads its loading state
        // from it.
        meetingBusy_ = true;
        rebuild();
        const QString meetingId = meeting->id;
        auto joining = detail->joinMeeting(meetingId);
        const VoiceMeetingLaunch launch = co_await std::move(joining);
        if (!*alive)
            co_return;
        // Cleared before the outcome is looked at, so the tile is usable again whichever case
        // follows.
        meetingBusy_ = false;
        rebuild();
        const AppLocalizations texts = appTextsOf(this);
        switch (launch.status) {
        case VoiceMeetingLaunchStatus::failed: toastError(); break;
        case VoiceMeetingLaunchStatus::awaitingApproval:
            showToast(texts.pick("已申请加入，等待管理员审核", "Join request sent, waiting for admin approval"));
            break;
        case VoiceMeetingLaunchStatus::roomReady:
            // The room is opened when the launch really carries a meeting; a ready status alone
            // isn't enough.
            if (launch.meeting)
                showMeetingRoom(launch.meeting);
            break;
        }
        co_return;
    }
    auto starting = openStartVoiceMeeting(detail);
    const std::shared_ptr<VoiceMeeting> started = co_await std::move(starting);
    // No meeting comes back if none was started, and then the page stays as it is.
    if (!*alive || !started)
        co_return;
    showMeetingRoom(started);
}

void GroupInfoScreen::showMeetingRoom(const std::shared_ptr<VoiceMeeting>& meeting)
{
    openVoiceMeetingRoom(meeting);
}

// Turning notifications on is sent straight away, without a duration. Turning them off first asks
// how long the group should stay muted.
QCoro::Task<void> GroupInfoScreen::onNotificationsChanged(bool enabled)
{
    const std::shared_ptr<GroupDetailViewModel> detail = args_.detail;
    if (!detail)
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    std::optional<MuteDuration> duration;
    if (!enabled) {
        auto asking = showMuteDurationSheet(this);
        duration = co_await std::move(asking);
        // The page may have been closed while the sheet was open, so this test must come before
        // anything that touches the screen.
        if (!*alive)
            co_return;
        if (!duration) {
            // Dismissed: the switch goes back on and nothing is sent.
            rebuild();
            co_return;
        }
    }
    auto setting = detail->setNotifications(enabled, duration);
    const bool done = co_await std::move(setting);
    if (!*alive)
        co_return;
    if (!done)
        toastError();
}

// The switch is redrawn with its new state first, then the callback is told. It carries no value:
// each call stands for one flip.
void GroupInfoScreen::onPinChanged(bool pinned)
{
    pinned_ = pinned;
    rebuild();
    if (args_.onTogglePin)
        args_.onTogglePin();
}

QCoro::Task<void> GroupInfoScreen::openEditGroup()
{
    AppRouter* router = AppRouter::of(this);
    if (!router || !args_.detail)
        co_return;
    // The edit page gets the same view model object as this one, not a copy of the group.
    auto* page = new EditGroupScreen(args_.detail);
    auto pushing = router->pushPage(page);
    co_await std::move(pushing);
}

QCoro::Task<void> GroupInfoScreen::addPeople()
{
    const std::shared_ptr<GroupDetailViewModel> detail = args_.detail;
    // The tile's state is tested again here, so the permission shown on the page also holds for
    // this call.
    if (!detail || !addPeopleTile_ || !addPeopleTile_->actionEnabled())
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    AddMembersArgs pickerArgs;
    pickerArgs.group = detail->group();
    auto picking =
        pushRoute(AppRouter::of(this), QStringLiteral("/group-add-members"), QVariant::fromValue(pickerArgs));
    const QVariant answer = co_await std::move(picking);
    // A picker closed without a choice gives an answer that doesn't convert to ChosenMembers. That
    // is no error, so it ends here without a toast.
    if (!*alive || !answer.canConvert<ChosenMembers>())
        co_return;
    const QList<UserSummary> users = answer.value<ChosenMembers>().users;
    if (users.isEmpty())
        co_return;
    auto adding = detail->addMembers(users);
    const bool added = co_await std::move(adding);
    if (!*alive)
        co_return;
    if (added)
        showToast(appTextsOf(this).pick("已添加成员", "Members added"));
    else
        toastError();
}

QCoro::Task<void> GroupInfoScreen::checkIn()
{
    if (!args_.detail)
        co_return;
    auto checking = checkInFromGroupInfo(this, args_.detail);
    co_await std::move(checking);
}

QCoro::Task<void> GroupInfoScreen::openSharedContent()
{
    if (!args_.detail)
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    const QVariant groupId(args_.detail->groupId());
    auto pushing = pushRoute(AppRouter::of(this), QStringLiteral("/shared-content"), groupId);
    const QVariant answer = co_await std::move(pushing);
    if (!*alive)
        co_return;
    const QString messageId = answer.toString();
    // A message id as answer means a message was picked there. This page closes too and passes the
    // id on to the page that opened it.
    if (!messageId.isEmpty())
        close(messageId);
}

QCoro::Task<void> GroupInfoScreen::openMembers()
{
    if (!args_.detail)
        co_return;
    GroupMembersArgs membersArgs;
    membersArgs.detail = args_.detail;
    auto pushing = pushRoute(AppRouter::of(this), QStringLiteral("/group-members"), QVariant::fromValue(membersArgs));
    co_await std::move(pushing);
}

QCoro::Task<void> GroupInfoScreen::openJoinRequests()
{
    const std::shared_ptr<GroupDetailViewModel> detail = args_.detail;
    if (!detail)
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    GroupJoinRequestsArgs requestsArgs;
    requestsArgs.group = detail->group();
    requestsArgs.detail = detail;
    auto pushing =
        pushRoute(AppRouter::of(this), QStringLiteral("/group-join-requests"), QVariant::fromValue(requestsArgs));
    co_await std::move(pushing);
    if (!*alive)
        co_return;
    // Requests can be accepted or refused on the page just closed, so the number shown by the
    // badge is asked for anew.
    auto refreshing = detail->refreshJoinRequestCount();
    co_await std::move(refreshing);
}

QCoro::Task<void> GroupInfoScreen::openGroupManagement()
{
    const std::shared_ptr<GroupDetailViewModel> detail = args_.detail;
    if (!detail)
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    GroupSettingsArgs settingsArgs;
    settingsArgs.detail = detail;
    auto pushing = pushRoute(AppRouter::of(this), QStringLiteral("/group-settings"), QVariant::fromValue(settingsArgs));
    const QVariant answer = co_await std::move(pushing);
    // The settings page doesn't dissolve the group itself. It closes with this answer, and the
    // flow then runs here, just as from the dissolve row.
    if (!*alive || answer.toString() != QLatin1String(kGroupSettingsAnswerDissolve))
        co_return;
    auto dissolving = dissolveGroup();
    co_await std::move(dissolving);
}

QCoro::Task<void> GroupInfoScreen::openPinnedMessages()
{
    const std::shared_ptr<GroupDetailViewModel> detail = args_.detail;
    // The flag stops a second sheet from opening on top of the first. The page also works without
    // a function for opening the sheet; a tap does nothing then.
    if (pinnedSheetOpen_ || !args_.openPinnedSheet || !detail)
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    pinnedSheetOpen_ = true;
    std::optional<QString> chosen;
    // A failure of the sheet is logged and treated like a sheet closed without a choice. If the
    // exception went through, pinnedSheetOpen_ would stay true and the row would be dead until the
    // page is opened anew.
    try {
        auto showing = args_.openPinnedSheet();
        chosen = co_await std::move(showing);
    } catch (...) {
        debugLog(QStringLiteral("[GroupInfoScreen] pinned sheet failed: ") + describeError(std::current_exception()));
    }
    if (!*alive)
        co_return;
    pinnedSheetOpen_ = false;
    // Messages may have been unpinned in the sheet, so the count is refreshed even if nothing was
    // chosen.
    auto refreshing = detail->refreshPinnedCount();
    co_await std::move(refreshing);
    // The flag is tested a second time because the refresh was another wait during which the page
    // may have closed.
    if (!*alive || !chosen || chosen->isEmpty())
        co_return;
    close(*chosen);
}

namespace {

// Packs what the exit flows need from this page: whether it is still shown, whom to tell, and how
// to close it. The flows may outlast the screen, so nothing in here holds a bare pointer to it.
GroupExitHost exitHostOf(GroupInfoScreen* screen, const std::shared_ptr<bool>& alive, const GroupChatInfoArgs& args)
{
    GroupExitHost host;
    const std::shared_ptr<bool> shown = alive;
    host.stillShown = [shown] { return *shown; };
    host.onLeft = args.onLeft;
    host.onHistoryDeleted = args.onHistoryCleared;
    // QPointer turns null when the screen is deleted, so a late close does nothing. The same tests
    // as in GroupInfoScreen::close() keep it from popping a page that lies on top.
    QPointer<GroupInfoScreen> self(screen);
    host.close = [self](QString answer) {
        if (!self)
            return;
        AppRouter* router = AppRouter::of(self);
        if (router && router->canPop() && router->topPage() == self)
            router->pop(answer);
    };
    return host;
}

}  // namespace

QCoro::Task<void> GroupInfoScreen::deleteHistory()
{
    // This and the two flows below pass the view model as a shared pointer.
    if (!args_.detail)
        co_return;
    auto running = deleteHistoryPressed(args_.detail, exitHostOf(this, alive_, args_));
    co_await std::move(running);
}

QCoro::Task<void> GroupInfoScreen::leaveGroup()
{
    if (!args_.detail)
        co_return;
    auto running = leaveGroupPressed(args_.detail, exitHostOf(this, alive_, args_));
    co_await std::move(running);
}

// Reached in two ways: from the owner's dissolve row, and from openGroupManagement() after the
// settings page answered with a wish to dissolve.
QCoro::Task<void> GroupInfoScreen::dissolveGroup()
{
    if (!args_.detail)
        co_return;
    auto running = dissolveGroupFlow(args_.detail, exitHostOf(this, alive_, args_));
    co_await std::move(running);
}

QCoro::Task<void> GroupInfoScreen::reportGroup()
{
    if (!args_.detail)
        co_return;
    auto running = reportGroupFromInfoPage(this, args_.detail);
    co_await std::move(running);
}

}  // namespace quillo

/*
 * Builds the settings page of a group and keeps it in step with a shared GroupDetailViewModel. The
 * constructor creates the sections and rows once; after that rebuild() fills, shows and hides them
 * from the current group record, and it runs on each change signal and after each change of texts.
 * A switch is known by a string key that ties together its row, its texts, the value it shows
 * (switchValue) and the change it asks for (changesFor). A tapped switch starts a detached
 * coroutine on the view model and does not set its own value, so what a row shows comes from the
 * record. Coroutines here hold the view model by shared pointer and check that the page still
 * exists after waiting.
 */
#include "lib/groups/views/group_settings_screen.h"

#include "lib/app/app_appearance.h"
#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/app_back_button.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/user_avatar.h"
#include "lib/base/detached_task.h"
#include "lib/groups/group_detail_view_model.h"
#include "lib/groups/group_feature_enabled.h"
#include "lib/groups/group_member_route_args.h"
#include "lib/groups/group_settings_args.h"
#include "lib/groups/views/group_settings_rows.h"
#include "lib/groups/views/invite_link_card.h"

#include <QClipboard>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("GroupSettingsScreen");
const QColor kAmber(0xD9, 0x77, 0x06);
const QColor kPinkRed(0xE1, 0x1D, 0x48);
constexpr int kAdminAvatarSize = 28;

// Folds a two-way switch into a permission: on gives Everyone, off gives Admins. switchValue()
// tests the same fields against Everyone, so a value written here reads back as the same switch
// position.
GroupPermission permissionOf(bool everyone)
{
    return everyone ? GroupPermission::Everyone : GroupPermission::Admins;
}

// What turning the switch `key` to `on` asks of the settings.
GroupSettings::Changes changesFor(const QString& key, bool on)
{
    // Only the field that belongs to the key is assigned. A key with no branch, such as
    // "requireApproval", gives back the changes untouched.
    GroupSettings::Changes changes;
    if (key == QLatin1String("shareViaLink"))
        changes.inviteLinks = permissionOf(on);
    else if (key == QLatin1String("joinByLink"))
        changes.joinByLink = on;
    else if (key == QLatin1String("redPackets"))
        changes.redPackets = permissionOf(on);
    else if (key == QLatin1String("pointsGifts"))
        changes.pointsGifts = permissionOf(on);
    else if (key == QLatin1String("addMembers"))
        changes.addMembers = permissionOf(on);
    else if (key == QLatin1String("editInfo"))
        changes.editInfo = permissionOf(on);
    else if (key == QLatin1String("muteAll"))
        changes.sendMessages = on ? GroupPermission::Admins : GroupPermission::Everyone;
    else if (key == QLatin1String("history"))
        changes.historyVisibleToNewMembers = on;
    else if (key == QLatin1String("autoCheckin"))
        changes.autoCheckin = on;
    return changes;
}

// What the switch `key` shows for the settings.
bool switchValue(const QString& key, const GroupSettings& s)
{
    if (key == QLatin1String("shareViaLink"))
        return s.inviteLinks == GroupPermission::Everyone;
    if (key == QLatin1String("joinByLink"))
        return s.joinByLink;
    // Does not look at the settings: the row is a fixed statement and is drawn as on. Its row gets
    // no handler either, so it cannot be tapped.
    if (key == QLatin1String("requireApproval"))
        return true;
    if (key == QLatin1String("redPackets"))
        return s.redPackets == GroupPermission::Everyone;
    if (key == QLatin1String("pointsGifts"))
        return s.pointsGifts == GroupPermission::Everyone;
    if (key == QLatin1String("addMembers"))
        return s.addMembers == GroupPermission::Everyone;
    if (key == QLatin1String("editInfo"))
        return s.editInfo == GroupPermission::Everyone;
    // Runs the other way round from the permission switches above: on means sending is limited to
    // Admins. changesFor() writes the same inversion by hand instead of using permissionOf(),
    // which would turn on into Everyone. Both places must change together.
    if (key == QLatin1String("muteAll"))
        return s.sendMessages == GroupPermission::Admins;
    if (key == QLatin1String("history"))
        return s.historyVisibleToNewMembers;
    if (key == QLatin1String("autoCheckin"))
        return s.autoCheckin;
    // An unknown key shows as off, so a new switch that lacks a branch here stays off whatever the
    // settings hold.
    return false;
}

// Texts of one switch in both languages. The pointers refer to string literals, which live as long
// as the program, so nothing is owned or freed.
struct SwitchTexts {
    // Must equal the key given to addSwitch(), as retranslate() finds the row by it; an entry
    // without a row is skipped, and a row without an entry gets no texts. It is read as Latin-1.
    const char* key;
    const char* zhTitle;
    const char* enTitle;
    const char* zhSubtitle;
    const char* enSubtitle;
};

// The switches' texts, in the page's order.
const SwitchTexts kSwitchTexts[] = {
    {"shareViaLink", "通过链接分享群组", "Share group via link", "成员可以分享邀请链接",
     "Members can share the invite link"},
    {"joinByLink", "通过链接加入群组", "Join group via link", "任何人凭链接可申请加入",
     "Anyone with the link can request to join"},
    {"requireApproval", "需要审批", "Require approval", "始终开启：群主或管理员审核每条申请",
     "Always on: the group owner or an admin reviews every request"},
    {"redPackets", "发红包", "Send red packets", "成员可以在本群发红包", "Members can send red packets in this group"},
    {"pointsGifts", "群内积分转赠", "Gift points in group", "成员之间可以互相转赠积分",
     "Members can gift points to one another"},
    {"addMembers", "邀请成员", "Invite members", "成员可以拉好友进群", "Members can add friends to the group"},
    {"editInfo", "编辑群名称和头像", "Edit group name & photo", "关闭时，仅群主可编辑", "Off: only the owner can edit"},
    {"muteAll", "全员禁言", "Mute all members", "仅群主可以发送消息", "Only the owner can send messages"},
    {"history", "新成员可见历史消息", "New members see history", "新成员可以查看加入前发送的消息",
     "New members can read messages sent before they joined"},
    {"autoCheckin", "自动签到", "Auto check-in", "成员打开群组时自动签到", "Members check in when they open the group"},
};

// Reads the view model's last error, so it is meant to be called right after a failed operation.
// When errorMessageOf() gives no text or an empty one, no toast appears.
void showFailureToast(const GroupDetailViewModel& detail, const AppLocalizations& texts)
{
    const QString fallback = texts.pick("出错了，请重试。", "Something went wrong. Please try again.");
    const std::optional<QString> text = errorMessageOf(detail.lastError(), fallback);
    if (text && !text->isEmpty())
        showToast(*text);
}

// Drops the answer of a pushed page, turning a task with a QVariant into one without a result for
// startDetached(). The task is taken by value, so it lives in this coroutine's frame until the
// page closes.
QCoro::Task<void> awaitClosing(QCoro::Task<QVariant> closing)
{
    co_await std::move(closing);
}

// Changes one role in a copy of the label's palette, so its other colours stay as they were.
// WindowText is the role a QLabel draws plain text with.
void setLabelColour(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

}  // namespace

// ---- role hint and lock notice ------------------------------------------------

GroupRoleHint::GroupRoleHint(QWidget* parent) : QLabel(parent)
{
    // Plain text keeps a QLabel from reading markup into the string. The closing setOwner(false)
    // gives the label a text and a colour before the page knows the role.
    setObjectName(QStringLiteral("groupRoleHint"));
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setFont(appFont(13, QFont::DemiBold));
    setContentsMargins(14, 12, 14, 12);
    setOwner(false);
}

// Does not return early for an unchanged role: rebuild() calls it each time, and this is also how
// the hint picks up a new language or theme colour.
void GroupRoleHint::setOwner(bool owner)
{
    owner_ = owner;
    const AppLocalizations texts = appTextsOf(this);
    if (owner_) {
        setText(texts.pick("只有你（群主）可以更改这些设置", "Only you, the group owner, can change these settings"));
    } else {
        setText(texts.pick("你是群管理员。标有“仅群主”的项目已锁定。",
                           "You’re a group admin. Items marked “Owner only” are locked."));
    }
    // A style sheet, as the app's own would win over a palette colour.
    const QString sheet = QStringLiteral("QLabel { color: %1; }").arg(cssColor(accent()));
    // Setting a style sheet makes Qt polish the widget again, so it is done only when the colour
    // really differs; this method runs on every rebuild.
    if (styleSheet() != sheet)
        setStyleSheet(sheet);
    // The background is painted by hand from accent(), so a repaint is asked for even when text
    // and sheet stayed the same.
    update();
}

// Single source for both the text colour and the tinted background, so the two cannot drift apart:
// amber for the owner, the theme's primary colour for an admin.
QColor GroupRoleHint::accent() const
{
    return owner_ ? kAmber : themeColorsOf(this).primary;
}

void GroupRoleHint::paintEvent(QPaintEvent* event)
{
    {
        // The inner block ends this painter before QLabel::paintEvent() opens its own, as a widget
        // can have only one active painter at a time. The fill must also come first, or it would
        // cover the text.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = accent();
        // Text and fill share one colour; at 12 % the fill stays a light tint on which the text
        // can be read.
        fill.setAlphaF(0.12);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 14, 14);
    }
    QLabel::paintEvent(event);
}

GroupLockedNotice::GroupLockedNotice(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("groupLockedNotice"));
    auto* row = new QHBoxLayout(this);
    // The left margin of 42 leaves room for the lock that paintEvent() draws: it starts at 14 and
    // is 18 wide, so it ends at 32 and leaves a gap of 10 before the text.
    row->setContentsMargins(42, 12, 14, 12);
    text_ = new QLabel(this);
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    text_->setFont(appFont(13));
    row->addWidget(text_, 1);
    retranslate();
}

void GroupLockedNotice::retranslate()
{
    const AppLocalizations texts = appTextsOf(this);
    text_->setText(texts.pick("群组锁定期间，群设置仅可查看，无法修改。",
                              "Group settings are read-only while this group is locked."));
    // The colour is set again with the text, so a call after a theme change refreshes both.
    setLabelColour(text_, themeColorsOf(this).appBarText);
}

QString GroupLockedNotice::text() const
{
    return text_->text();
}

void GroupLockedNotice::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppThemeColors& colors = themeColorsOf(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.searchFill);
    painter.drawRoundedRect(QRectF(rect()), 14, 14);
    // Centres the 18 px lock vertically: a height of 60 puts its top at 21. Dividing by 2.0 keeps
    // the half pixel of odd heights, so 45 gives 13.5.
    paintSettingsLock(painter, QRectF(14, (height() - 18) / 2.0, 18, 18), colors.secondaryText);
}

// ---- the page -----------------------------------------------------------------

GroupSettingsScreen::GroupSettingsScreen(std::shared_ptr<GroupDetailViewModel> detail, QWidget* parent)
    : QWidget(parent), detail_(std::move(detail))
{
    setObjectName(QStringLiteral("groupSettingsScreen"));
    // Scroll area and body start without a parent. Further down setWidget() hands the body to the
    // scroll area, and the scroll area goes under page_, which is a child of this page.
    auto* scroll = new QScrollArea();
    scroll->setObjectName(QStringLiteral("groupSettingsScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* body = new QWidget();
    body->setObjectName(QStringLiteral("groupSettingsBody"));
    body->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 12, 16, 24);
    column->setSpacing(16);

    hint_ = new GroupRoleHint(body);
    column->addWidget(hint_);
    locked_ = new GroupLockedNotice(body);
    column->addWidget(locked_);

    inviteSection_ = new GroupSettingsSection(body);
    inviteSection_->setObjectName(QStringLiteral("groupSettingsInviteSection"));
    addSwitch(inviteSection_, QStringLiteral("shareViaLink"), [this](bool on) {
        startDetached(changeSetting(changesFor(QStringLiteral("shareViaLink"), on)), kTag, QStringLiteral("share"));
    });
    // The three actions need no checks here, because the page methods they call test for a missing
    // view model, and for a missing link or a running reset where that matters.
    InviteLinkCard::Actions actions;
    actions.copy = [this] { copyLink(); };
    actions.showQr = [this] { showQrCode(); };
    actions.reset = [this] { startDetached(resetLink(), kTag, QStringLiteral("resetLink")); };
    card_ = new InviteLinkCard(std::move(actions));
    inviteSection_->addRow(card_);
    addSwitch(inviteSection_, QStringLiteral("joinByLink"), [this](bool on) {
        startDetached(changeSetting(changesFor(QStringLiteral("joinByLink"), on)), kTag, QStringLiteral("joinByLink"));
    });
    // The empty handler keeps the row inactive for good, whatever the role or lock. The inset of
    // 30 sets it further in than a row's own default of 16.
    addSwitch(inviteSection_, QStringLiteral("requireApproval"), {}, 30);
    pending_ = new QLabel();
    pending_->setObjectName(QStringLiteral("groupSettingsPendingRequests"));
    pending_->setTextFormat(Qt::PlainText);
    pending_->setFont(appFont(13, QFont::DemiBold));
    pending_->setContentsMargins(46, 10, 16, 12);
    setThemedStyleSheet(pending_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("QLabel { color: %1; }").arg(cssColor(themed.primary));
    });
    inviteSection_->addRow(pending_);
    column->addWidget(inviteSection_);

    permissionsSection_ = new GroupSettingsSection(body);
    permissionsSection_->setObjectName(QStringLiteral("groupSettingsPermissionsSection"));
    // Two placeholders for the two rows that depend on features, red packets and points gifts.
    // They are added first because those rows also come first in this section.
    for (int i = 0; i < 2; ++i) {
        auto* skeleton = new GroupSettingsRowSkeleton();
        skeletons_ << skeleton;
        permissionsSection_->addRow(skeleton);
    }
    // The order of this list is the order in which the rows are added. All six share one handler
    // body; each lambda keeps its own copy of the key, and changesFor() picks the field from it.
    for (const char* key : {"redPackets", "pointsGifts", "addMembers", "editInfo", "muteAll", "history"}) {
        const QString name = QString::fromLatin1(key);
        addSwitch(permissionsSection_, name, [this, name](bool on) {
            startDetached(changeSetting(changesFor(name, on)), kTag, QStringLiteral("permission"));
        });
    }
    column->addWidget(permissionsSection_);

    checkInSection_ = new GroupSettingsSection(body);
    checkInSection_->setObjectName(QStringLiteral("groupSettingsCheckInSection"));
    addSwitch(checkInSection_, QStringLiteral("autoCheckin"), [this](bool on) {
        startDetached(changeSetting(changesFor(QStringLiteral("autoCheckin"), on)), kTag, QStringLiteral("checkIn"));
    });
    column->addWidget(checkInSection_);

    adminsSection_ = new GroupSettingsSection(body);
    adminsSection_->setObjectName(QStringLiteral("groupSettingsAdminsSection"));
    manageAdmins_ = new GroupSettingsNavRow([this] { openManageAdmins(); });
    manageAdmins_->setObjectName(QStringLiteral("groupSettingsManageAdmins"));
    // The count is put into the trailing box now, and rebuildAdmins() later inserts avatars before
    // it. The box must already have a layout here, and rebuildAdmins() relies on that being a
    // QHBoxLayout.
    adminCount_ = new QLabel(manageAdmins_->trailing());
    adminCount_->setObjectName(QStringLiteral("groupSettingsAdminCount"));
    adminCount_->setTextFormat(Qt::PlainText);
    adminCount_->setFont(appFont(13));
    adminCount_->setContentsMargins(4, 0, 0, 0);
    manageAdmins_->trailing()->layout()->addWidget(adminCount_);
    adminsSection_->addRow(manageAdmins_);
    column->addWidget(adminsSection_);

    ownerSection_ = new GroupSettingsSection(body);
    ownerSection_->setObjectName(QStringLiteral("groupSettingsOwnerSection"));
    transfer_ = new GroupSettingsNavRow([this] { openTransferOwnership(); });
    transfer_->setObjectName(QStringLiteral("groupSettingsTransfer"));
    dissolve_ = new GroupSettingsNavRow([this] { dissolve(); });
    dissolve_->setObjectName(QStringLiteral("groupSettingsDissolve"));
    dissolve_->setAccent(kPinkRed);
    ownerSection_->addRow(transfer_);
    ownerSection_->addRow(dissolve_);
    column->addWidget(ownerSection_);

    ownerOnly_ = new OwnerOnlySection(body);
    column->addWidget(ownerOnly_);
    // Takes up the spare height when the page is taller than its content, so the sections stay
    // together at the top.
    column->addStretch(1);
    scroll->setWidget(body);

    page_ = new AppBackButton(QString(), scroll, QStringLiteral("/chats"), this);
    scroll->setParent(page_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page_);
    new TextsWatcher(this, [this] { retranslate(); });

    // The page can be built without a view model: it then has titles and texts, while rebuild()
    // and the actions that use the view model return at once. The signal is connected before any
    // loading starts, so a change reported by a load is not missed.
    if (detail_) {
        connect(detail_.get(), &ViewModelBase::changed, this, [this] { onDetailChanged(); });
        if (!detail_->featuresResolved())
            startDetached(detail_->loadFeatures(), kTag, QStringLiteral("loadFeatures"));
        const GroupSettings& settings = detail_->group()->settings;
        // The link is fetched only if the card could show it: group unlocked, links allowed,
        // joining by link on. A group that is locked now gets its link from onDetailChanged() once
        // it is unlocked.
        if (!detail_->group()->lockedAt && settings.inviteLinksAllowed && settings.joinByLink)
            startDetached(detail_->loadInviteLink(), kTag, QStringLiteral("loadInviteLink"));
    }
    // First fill of the page. It must come after all rows exist, since retranslate() and the
    // rebuild() it ends with use them without null checks.
    retranslate();
}

GroupSettingsScreen::~GroupSettingsScreen()
{
    // The view model is shared and may outlive the page. QObject would drop the connection by
    // itself, but only after this class's own members are destroyed; cutting it here keeps a late
    // signal from reaching a half-destroyed page.
    if (detail_)
        disconnect(detail_.get(), nullptr, this, nullptr);
}

// Creates a row and files it under its key, which also ends its object name. Keys must be unique:
// inserting one twice replaces the first entry, and that earlier row would no longer be updated by
// rebuild() or retranslate().
GroupSettingsSwitchRow* GroupSettingsScreen::addSwitch(GroupSettingsSection* section, const QString& key,
                                                       std::function<void(bool)> onChanged, int leftInset)
{
    auto* row = new GroupSettingsSwitchRow(std::move(onChanged), leftInset);
    row->setObjectName(QStringLiteral("groupSettingsSwitch_") + key);
    switches_.insert(key, row);
    section->addRow(row);
    return row;
}

GroupSettingsSwitchRow* GroupSettingsScreen::switchRow(const QString& key) const
{
    // Gives null for a key that was never added.
    return switches_.value(key);
}

QList<QWidget*> GroupSettingsScreen::shownPermissionRows() const
{
    // Rows in card order without the hidden ones; a skeleton is reported as a null entry. While
    // the features are unknown the list therefore holds two nulls and neither the red packets nor
    // the points row.
    QList<QWidget*> rows;
    for (QWidget* row : permissionsSection_->card()->rows()) {
        // isHidden() looks at the row's own state, whereas isVisible() would be false for every
        // row as long as the page itself is not on screen.
        if (row->isHidden())
            continue;
        rows << (qobject_cast<GroupSettingsRowSkeleton*>(row) ? nullptr : row);
    }
    return rows;
}

void GroupSettingsScreen::onDetailChanged()
{
    if (!detail_)
        return;
    // A group unlocked while the page is open fetches the link it lacks; the
    // first change after opening only learns the lock, so it never counts as
    // an unlock.
    const GroupConversation& group = detail_->group();
    const bool lockedNow = group->lockedAt.has_value();
    const GroupSettings& settings = group->settings;
    // Fires only on the step from locked to unlocked. With signals reporting locked, unlocked,
    // unlocked, the first is just remembered, the second loads the link if there is none, and the
    // third finds false remembered and does nothing.
    if (rememberedLock_ && *rememberedLock_ && !lockedNow && settings.inviteLinksAllowed && settings.joinByLink &&
        !detail_->inviteLink())
        startDetached(detail_->loadInviteLink(), kTag, QStringLiteral("loadInviteLink"));
    // Stored after the comparison above; stored earlier, the old and new state would be equal and
    // no unlock would be noticed.
    rememberedLock_ = lockedNow;
    rebuild();
}

void GroupSettingsScreen::retranslate()
{
    const AppLocalizations texts = appTextsOf(this);
    page_->setTitle(texts.pick("群组设置", "Group settings"));
    locked_->retranslate();
    inviteSection_->setTitle(texts.pick("邀请链接", "Invite link"));
    permissionsSection_->setTitle(texts.pick("成员权限", "Member permissions"));
    checkInSection_->setTitle(texts.pick("签到", "Check-in"));
    adminsSection_->setTitle(texts.pick("管理员", "Admins"));
    ownerSection_->setTitle(texts.pick("群主", "Owner"));
    for (const SwitchTexts& entry : kSwitchTexts) {
        if (GroupSettingsSwitchRow* row = switches_.value(QString::fromLatin1(entry.key)))
            row->setTexts(texts.pick(entry.zhTitle, entry.enTitle), texts.pick(entry.zhSubtitle, entry.enSubtitle));
    }
    manageAdmins_->setTexts(
        texts.pick("管理管理员", "Manage admins"),
        texts.pick("管理员协助管理链接、成员和权限", "Admins help manage links, members and permissions"));
    transfer_->setTexts(texts.pick("转让群主", "Transfer ownership"));
    dissolve_->setTexts(texts.pick("解散群组", "Dissolve group"));
    ownerOnly_->retranslate();
    card_->retranslate();
    // The role hint and the pending line depend on the data as well as the language, so their
    // texts are set in rebuild() rather than here.
    rebuild();
}

void GroupSettingsScreen::rebuild()
{
    if (!detail_)
        return;
    const AppLocalizations texts = appTextsOf(this);
    const GroupConversation& group = detail_->group();
    const GroupSettings& settings = group->settings;
    const bool locked = group->lockedAt.has_value();
    const bool owner = group.myRole() == GroupRole::Owner;
    hint_->setOwner(owner);
    locked_->setVisible(locked);

    for (auto it = switches_.begin(); it != switches_.end(); ++it) {
        // Brings every switch back to what the record says, including one whose change was not
        // saved. Rows that already show the right value are left alone by setValue().
        it.value()->setValue(switchValue(it.key(), settings));
        it.value()->setLocked(locked);
    }

    inviteSection_->setVisible(settings.inviteLinksAllowed);
    const std::optional<InviteLink>& link = detail_->inviteLink();
    // All three conditions count, as the link may still be loading or may be kept while the group
    // is locked. The address is passed on only when there is a link; without one the card is
    // hidden anyway.
    card_->setVisible(!locked && settings.joinByLink && link.has_value());
    if (link)
        card_->setUrl(link->url);
    card_->setResetting(detail_->isResettingInviteLink());
    const int pendingCount = detail_->pendingJoinRequestCount();
    // Shown only when joining needs approval and at least one request waits; with 3 waiting, the
    // English text reads "3 pending join requests".
    pending_->setVisible(settings.joinApproval && pendingCount > 0);
    pending_->setText(QString::number(pendingCount) + texts.pick(" 条待审核的入群申请", " pending join requests"));

    // Until the features are known the skeletons hold the place of the two wallet rows. Afterwards
    // the skeletons go, and each row appears only if its own feature is enabled, so a row and the
    // skeletons are never shown together.
    const bool featuresKnown = detail_->featuresResolved();
    for (GroupSettingsRowSkeleton* skeleton : skeletons_)
        skeleton->setVisible(!featuresKnown);
    // The looked-up rows are used without a null check, here and for "pointsGifts", so the
    // constructor must go on adding both keys.
    switches_.value(QStringLiteral("redPackets"))
        ->setVisible(featuresKnown && groupFeatureEnabled(*detail_, QStringLiteral("wallet.redPacket")));
    switches_.value(QStringLiteral("pointsGifts"))
        ->setVisible(featuresKnown && groupFeatureEnabled(*detail_, QStringLiteral("wallet.transfer")));

    // The test is for the owner alone: every other role gets the inert section in place of these
    // two.
    adminsSection_->setVisible(owner);
    ownerSection_->setVisible(owner);
    ownerOnly_->setVisible(!owner);
    if (owner)
        rebuildAdmins();
    // The cards draw their dividers between shown rows, so a row that appeared or vanished above
    // calls for a repaint of its section.
    for (QWidget* section : {static_cast<QWidget*>(inviteSection_), static_cast<QWidget*>(permissionsSection_)})
        section->update();
}

void GroupSettingsScreen::rebuildAdmins()
{
    // These pointers refer to entries of the view model's member list. They are used within this
    // call only and must not be stored, as the list can change.
    QList<const GroupMember*> admins;
    for (const GroupMember& member : detail_->group()->members) {
        if (member.role == GroupRole::Admin)
            admins << &member;
    }
    // Counts all admins though at most two get an avatar: five admins give "5" beside two
    // pictures. It is set before the early return below, since a third admin changes the number
    // but not the keys.
    adminCount_->setText(QString::number(admins.size()));
    setLabelColour(adminCount_, themeColorsOf(this).secondaryText);
    const AppLocalizations texts = appTextsOf(this);
    QStringList keys;
    // A key joins id and avatar address, so it changes when either does. The type is spelled out
    // for std::min because 2 is an int and size() is a qsizetype. Without admins there are no keys
    // and no avatars.
    for (qsizetype i = 0; i < std::min<qsizetype>(2, admins.size()); ++i)
        keys << admins[i]->user->id + u'|' + admins[i]->user->avatarUrl;
    // The page rebuilds on every change signal; unchanged keys keep the present avatar widgets
    // instead of creating them anew each time.
    if (keys == adminAvatarKeys_)
        return;
    adminAvatarKeys_ = keys;
    // Deleted at once, not later: a destroyed widget leaves its layout, so the positions 0 and 1
    // used below are free again and lie before the count.
    for (UserAvatar* avatar : adminAvatars_)
        delete avatar;
    adminAvatars_.clear();
    auto* box = static_cast<QHBoxLayout*>(manageAdmins_->trailing()->layout());
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const UserSummary& user = admins[i]->user;
        UserAvatarConfig config;
        config.name = userDisplayName(user, texts.isChinese() ? TextLanguage::Chinese : TextLanguage::English);
        if (!user->avatarUrl.isEmpty())
            config.avatarUrl = user->avatarUrl;
        config.size = kAdminAvatarSize;
        config.deleted = user->deleted;
        auto* avatar = new UserAvatar(config, manageAdmins_->trailing());
        avatar->setObjectName(QStringLiteral("groupSettingsAdminAvatar"));
        // Only the second avatar is dimmed, to 70 %. The avatar takes ownership of the effect, so
        // it goes away with it.
        if (i == 1) {
            auto* effect = new QGraphicsOpacityEffect(avatar);
            effect->setOpacity(0.7);
            avatar->setGraphicsEffect(effect);
        }
        // Inserting at the index instead of appending keeps the order first avatar, second avatar,
        // count.
        box->insertWidget(static_cast<int>(i), avatar);
        adminAvatars_ << avatar;
    }
}

// ---- the rows' actions --------------------------------------------------------

QCoro::Task<void> GroupSettingsScreen::changeSetting(GroupSettings::Changes changes)
{
    if (!detail_)
        co_return;
    // The page may be closed while the change is being saved, so members must not be touched after
    // the wait until self is tested. The local shared pointer keeps the view model alive for the
    // call and for reading its error.
    QPointer<GroupSettingsScreen> self(this);
    std::shared_ptr<GroupDetailViewModel> detail = detail_;
    auto saving = detail->changeSetting(changes);
    const bool saved = co_await std::move(saving);
    // A saved change needs no message, and with the page gone there is nothing left to take the
    // texts from, so both cases end quietly.
    if (!self || saved)
        co_return;
    showFailureToast(*detail, appTextsOf(self));
}

QCoro::Task<void> GroupSettingsScreen::resetLink()
{
    // A second tap while a reset is running is ignored, so two resets do not overlap from here.
    if (!detail_ || detail_->isResettingInviteLink())
        co_return;
    QPointer<GroupSettingsScreen> self(this);
    std::shared_ptr<GroupDetailViewModel> detail = detail_;
    auto resetting = detail->resetInviteLink();
    const bool reset = co_await std::move(resetting);
    if (!self)
        co_return;
    // Fetched after the wait, so the toast uses the language in force when the reset ends.
    const AppLocalizations texts = appTextsOf(self);
    if (reset)
        showToast(texts.pick("邀请链接已重置", "Invite link reset"));
    else
        showFailureToast(*detail, texts);
}

void GroupSettingsScreen::copyLink()
{
    // Without a link nothing is copied and no toast claims otherwise; the clipboard keeps its
    // content.
    if (!detail_ || !detail_->inviteLink())
        return;
    QGuiApplication::clipboard()->setText(detail_->inviteLink()->url);
    showToast(appTextsOf(this).pick("链接已复制", "Link copied"));
}

void GroupSettingsScreen::showQrCode()
{
    if (!detail_ || !detail_->inviteLink())
        return;
    InviteLinkQrDialog::open(this, detail_->inviteLink()->url);
}

void GroupSettingsScreen::openManageAdmins()
{
    if (!detail_)
        return;
    GroupMembersArgs args;
    // The members page gets this very view model, so changes made through it reach this page by
    // the same signal.
    args.detail = detail_;
    auto pushing = pushRoute(QStringLiteral("/group-members"), QVariant::fromValue(args));
    startDetached(awaitClosing(std::move(pushing)), kTag, QStringLiteral("members"));
}

void GroupSettingsScreen::openTransferOwnership()
{
    if (!detail_)
        return;
    GroupTransferOwnershipArgs args;
    args.detail = detail_;
    // The page's answer changes nothing here: the record follows the view model.
    auto pushing = pushRoute(QStringLiteral("/group-transfer-ownership"), QVariant::fromValue(args));
    startDetached(awaitClosing(std::move(pushing)), kTag, QStringLiteral("transfer"));
}

void GroupSettingsScreen::dissolve()
{
    // Does not dissolve anything itself: it closes the page with an answer, and acting on that is
    // left to whoever opened the page.
    AppRouter* router = AppRouter::of(this);
    // Pops only while this page is on top. Otherwise, with another page above it or on a repeated
    // tap after it has left the top, pop() would close the wrong page.
    if (router && router->topPage() == this)
        router->pop(QVariant(QString::fromLatin1(kGroupSettingsAnswerDissolve)));
}

}  // namespace quillo

/*
 * Shows one pending meeting invitation in a banner over the chats tab and runs the join that the
 * banner starts. rebuild() picks the invitation and gives the banner fresh callbacks; its Join
 * callback leads through joinInvitedMeeting, runJoin and joinMeetingFlow to openJoinedMeeting.
 * joiningKeys_ marks the invitation being joined and joiningDetail_ holds the group detail the
 * join owns; both must be empty before another join may start. The flows are coroutines and this
 * object can die while they wait, so they test their QPointer again after a wait before they touch
 * a member.
 */
#include "lib/screens/chats/chat_list/meeting_invitation_join.h"

#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/groups/group_detail_view_model.h"
#include "lib/groups/group_meeting_actions.h"
#include "lib/meetings/views/meeting_invitation_banner.h"
#include "lib/screens/chats/chat_list/chat_list_screen.h"
#include "lib/transport/repositories/group_repository.h"

#include <QEvent>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("ChatListScreen");

QString fallbackText()
{
    return appTextsOf().pick("出错了，请重试。", "Something went wrong. Please try again.");
}

// The id comes by value and the repository is held in a local, so both live in the coroutine's
// frame until the reading ends.
QCoro::Task<GroupConversation> readThroughLocator(QString groupId)
{
    const std::shared_ptr<GroupRepository> groups = ServiceLocator::instance().get<GroupRepository>();
    auto reading = groups->getDetail(groupId);
    GroupConversation group = co_await std::move(reading);
    co_return group;
}

void toastOn(QWidget* context, const std::optional<QString>& text)
{
    if (!text || text->isEmpty())
        return;
    const QString message = *text;
    ToastOptions options;
    options.context = context;
    showToast(message, options);
}

}  // namespace

// Both functions ask the locator when they are called, not when the struct is filled, so the
// look-up happens only once a join needs it.
MeetingInvitationJoinServices MeetingInvitationJoinServices::fromLocator()
{
    MeetingInvitationJoinServices services;
    services.readGroup = [](QString groupId) { return readThroughLocator(std::move(groupId)); };
    services.newGroupDetail = [](const GroupConversation& group) {
        return ServiceLocator::instance().get<GroupDetailViewModel, GroupConversation>(group);
    };
    return services;
}

// The banner is a child of the tab, not of this object, and stays hidden until rebuild() finds an
// invitation. The event filter lets it follow the tab's size and visibility.
MeetingInvitationJoin::MeetingInvitationJoin(ChatListScreen* screen, QWidget* tab,
                                             MeetingInvitationJoinServices services)
    : QObject(screen), screen_(screen), tab_(tab), services_(std::move(services))
{
    banner_ = new MeetingInvitationBanner({}, tab);
    banner_->hide();
    tab->installEventFilter(this);
}

// tab_ is null here if the tab was destroyed first. A flow that resumes after this finds its own
// pointer null and leaves the detail alone, so the detail is disposed once.
MeetingInvitationJoin::~MeetingInvitationJoin()
{
    if (tab_)
        tab_->removeEventFilter(this);
    // A join still holding its detail ends with the screen.
    if (joiningDetail_) {
        joiningDetail_->dispose();
        joiningDetail_.reset();
    }
}

bool MeetingInvitationJoin::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tab_ && event->type() == QEvent::Resize)
        place();
    // Back on the chats tab: a pending invitation shows again.
    if (watched == tab_ && event->type() == QEvent::Show)
        rebuild();
    return QObject::eventFilter(watched, event);
}

bool MeetingInvitationJoin::screenShown() const
{
    return screen_ && screen_->isVisible();
}

// Takes the first invitation in the view model's order whose key was not dismissed: with A and B
// held and A dismissed, B is the answer. Any tab but the first gives none, which makes rebuild()
// hide the banner.
std::optional<MeetingInvitation> MeetingInvitationJoin::pendingInvitation() const
{
    if (!screen_ || screen_->selectedTab() != 0)
        return std::nullopt;
    const ChatListViewModel* vm = screen_->viewModel();
    for (const MeetingInvitation& invitation : vm->meetingInvitations()) {
        if (!vm->dismissedInvitationKeys().contains(invitation.key()))
            return invitation;
    }
    return std::nullopt;
}

void MeetingInvitationJoin::ignoreInvitation(MeetingInvitation invitation)
{
    if (!screen_)
        return;
    ChatListViewModel* vm = screen_->viewModel();
    // The banner's callback carries a copy that may be older than the list, so the group's
    // invitation is looked up again. If a newer meeting has replaced it, the ids differ and the
    // newer invitation is not dismissed by mistake.
    const std::optional<MeetingInvitation> current = vm->invitationFor(invitation.conversationId);
    // Only the invitation still held for the group, and only once.
    if (!current || current->meetingId != invitation.meetingId ||
        vm->dismissedInvitationKeys().contains(invitation.key()))
        return;
    vm->dismissInvitation(invitation);
}

// The guard is for joins as a whole, not per invitation: while one runs, a press for another group
// does nothing either. The key goes in before the flow starts, because the end of the flow takes
// it out again, and rebuild() then shows the banner as joining.
void MeetingInvitationJoin::joinInvitedMeeting(MeetingInvitation invitation)
{
    if (!screenShown() || !joiningKeys_.isEmpty() || joiningDetail_)
        return;
    ++joins_;
    joiningKeys_.insert(invitation.key());
    rebuild();
    startDetached(runJoin(QPointer<MeetingInvitationJoin>(this), invitation), kTag, QStringLiteral("joinMeeting"));
}

// Clears the key in one place for every way the flow returns. When the room was ready the key is
// already gone, and removing it again changes nothing.
QCoro::Task<void> MeetingInvitationJoin::runJoin(QPointer<MeetingInvitationJoin> self, MeetingInvitation invitation)
{
    auto flow = joinMeetingFlow(self, invitation);
    co_await std::move(flow);
    if (!self)
        co_return;
    self->joiningKeys_.remove(invitation.key());
    self->rebuild();
}

void MeetingInvitationJoin::toast(const QString& text) const
{
    toastOn(screen_.data(), text);
}

QCoro::Task<void> MeetingInvitationJoin::joinMeetingFlow(QPointer<MeetingInvitationJoin> self,
                                                         MeetingInvitation invitation)
{
    if (!self || !self->screen_)
        co_return;
    // 1. The group, from the list or else from the server.
    std::optional<GroupConversation> group;
    // A group that the list already holds saves the request to the server.
    for (const GroupConversation& row : self->screen_->viewModel()->groupConversations()) {
        if (row->id == invitation.conversationId)
            group = row;
    }
    if (!group) {
        try {
            auto reading = self->services_.readGroup(invitation.conversationId);
            group = co_await std::move(reading);
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            if (self && self->screenShown())
                self->toast(errorMessageOfException(error, fallbackText()).value_or(fallbackText()));
            co_return;
        }
    }
    // 2 and 3. The screen is still shown and the invitation still the same.
    if (!self || !self->screenShown())
        co_return;
    // Reading the group may have taken a while. An invitation that was withdrawn or replaced by
    // another meeting meanwhile ends the join without a toast.
    const std::optional<MeetingInvitation> current =
        self->screen_->viewModel()->invitationFor(invitation.conversationId);
    if (!current || current->meetingId != invitation.meetingId)
        co_return;
    // 4. A group detail of the join's own.
    const std::shared_ptr<GroupDetailViewModel> detail = self->services_.newGroupDetail(*group);
    // From here joiningDetail_ also tells the flow whether the detail is still its own: it goes on
    // only while the member points to the same object as the local. The local pointer keeps the
    // object alive across the waits.
    self->joiningDetail_ = detail;
    try {
        co_await detail->ensureLoaded();
        if (!self || !self->screenShown() || self->joiningDetail_ != detail) {
            if (self && self->joiningDetail_ == detail) {
                self->joiningDetail_.reset();
                detail->dispose();
            }
            co_return;
        }
        // 5. The join and what it answered.
        GroupMeetingActions& actions = GroupMeetingActions::of(*detail);
        auto joining = actions.joinMeeting(invitation.meetingId);
        const VoiceMeetingLaunch launch = co_await std::move(joining);
        if (self && self->screenShown() && self->joiningDetail_ == detail) {
            ChatListViewModel* vm = self->screen_->viewModel();
            const AppLocalizations texts = appTextsOf(self->screen_.data());
            // A ready room counts only together with a meeting. Ready without one falls through to
            // the last branch and shows an error.
            if (launch.status == VoiceMeetingLaunchStatus::roomReady && launch.meeting) {
                vm->consumeInvitation(invitation);
                // The key is removed now because runJoin gets control back only after the meeting
                // screen, and perhaps the group chat after it, has closed.
                self->joiningKeys_.remove(invitation.key());
                self->rebuild();
                auto opening = openJoinedMeeting(self, *group, detail, launch.meeting);
                co_await std::move(opening);
            } else if (launch.status == VoiceMeetingLaunchStatus::awaitingApproval) {
                vm->consumeInvitation(invitation);
                self->toast(texts.pick("已申请加入，等待管理员审核", "Join request sent, waiting for admin approval"));
            } else {
                // The error of the meeting actions comes first, then that of the detail, and the
                // general text when neither has a message.
                std::optional<ApiError> error = actions.lastError();
                if (!error)
                    error = detail->lastError();
                self->toast(errorMessageOf(error, fallbackText()).value_or(fallbackText()));
            }
        }
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (self && self->screenShown())
            self->toast(errorMessageOfException(error, fallbackText()).value_or(fallbackText()));
    }
    // 7. A detail the group chat did not take over ends with the join.
    if (self && self->joiningDetail_ == detail) {
        // Reached after a failure, a request awaiting approval or a meeting that did not lead to
        // the chat. After a handover the member is empty, so the detail the group chat uses is not
        // disposed.
        self->joiningDetail_.reset();
        detail->dispose();
    }
}

// Each return before the handover leaves joiningDetail_ set, and joinMeetingFlow then disposes the
// detail.
QCoro::Task<void> MeetingInvitationJoin::openJoinedMeeting(QPointer<MeetingInvitationJoin> self,
                                                           GroupConversation group,
                                                           std::shared_ptr<GroupDetailViewModel> detail,
                                                           std::shared_ptr<VoiceMeeting> meeting)
{
    // 1. The meeting screen, and how it was left.
    auto pushed = openVoiceMeetingScreen(meeting);
    const std::optional<VoiceMeetingScreenExit> exit = co_await std::move(pushed);
    // 2 and 3. Only a minimised (or plainly closed) meeting that still runs
    // opens the group chat.
    if (!self || !self->screenShown() || self->joiningDetail_ != detail)
        co_return;
    if (exit && *exit != VoiceMeetingScreenExit::minimized)
        co_return;
    if (meeting->closed() || meeting->left())
        co_return;
    // 4. The group chat with the list's rows, this group last, and the detail.
    GroupChatRouteArgs args = self->screen_->groupRouteArgs(group);
    // The group is skipped in the loop and appended after it, so it occurs once whether or not the
    // list holds it: A, B, C with B joined become A, C, B.
    QList<GroupConversation> rows;
    for (const GroupConversation& row : self->screen_->viewModel()->groupConversations()) {
        if (row->id != group->id)
            rows.append(row);
    }
    rows.append(group);
    args.groupRows = rows;
    args.groupDetail = detail;
    const QString location = QStringLiteral("/group-chat");
    const QVariant extra = QVariant::fromValue(args);
    auto chat = pushRoute(location, extra);
    // 5. The group chat owns the detail now.
    self->joiningDetail_.reset();
    const QVariant result = co_await std::move(chat);
    // 6 and 7.
    if (!self || !self->screen_)
        co_return;
    // The screen need not be visible for this, since only the list's data changes. The unread
    // count is cleared whatever the chat returned, the reload runs only for a cleared history.
    ChatListViewModel* vm = self->screen_->viewModel();
    if (result.typeId() == QMetaType::QString && result.toString() == QLatin1String("clearHistory"))
        vm->scheduleReload();
    vm->clearUnreadLocally(group->id, false);
}

void MeetingInvitationJoin::rebuild()
{
    if (!screen_ || !banner_)
        return;
    const std::optional<MeetingInvitation> invitation = pendingInvitation();
    if (!invitation) {
        banner_->hide();
        return;
    }
    MeetingInvitationBannerConfig config;
    config.inviterName = invitation->inviterName;
    config.meetingId = invitation->meetingId;
    // A group that is not in the list leaves the title at its default.
    for (const GroupConversation& row : screen_->viewModel()->groupConversations()) {
        if (row->id == invitation->conversationId)
            config.groupTitle = row->name;
    }
    config.joining = joiningKeys_.contains(invitation->key());
    // The callbacks hold a copy of the invitation and a guarded pointer, because the banner
    // belongs to the tab and can outlive this object.
    const MeetingInvitation shown = *invitation;
    QPointer<MeetingInvitationJoin> self(this);
    config.onIgnore = [self, shown] {
        if (self)
            self->ignoreInvitation(shown);
    };
    config.onJoin = [self, shown] {
        if (self)
            self->joinInvitedMeeting(shown);
    };
    banner_->setConfig(std::move(config));
    banner_->show();
    banner_->raise();
    // Placed last, so that the height is taken from the banner with its new content.
    place();
}

void MeetingInvitationJoin::place()
{
    if (!tab_ || !banner_)
        return;
    // Keeps a margin of 12 on both sides up to the banner's greatest width. A tab only 20 wide
    // gives 20 - 24 = -4, which the max below turns into a width of 0.
    const int width = std::min(MeetingInvitationBanner::kMaxWidth, tab_->width() - 2 * kSideMargin);
    const int height = banner_->sizeHint().height();
    banner_->setGeometry((tab_->width() - width) / 2, kTop, std::max(width, 0), height);
}

}  // namespace quillo

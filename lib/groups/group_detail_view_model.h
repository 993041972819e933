#pragma once

#include "lib/app/view_model/view_model_base.h"
#include "lib/base/completer.h"
#include "lib/meetings/voice_meeting.h"
#include "lib/models/group_conversation.h"
#include "lib/transport/api/chat_records.h"
#include "lib/transport/http/api_error.h"
#include "lib/transport/repositories/group_repository.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QMetaObject>
#include <QSet>
#include <qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace quillo {

class ApiClient;
class ChatRepository;
class Clock;
class ClockTimer;
class ConversationRepository;
class GroupAccessCache;
class CallService;
class MeetingMedia;
class MeetingRepository;
class SocketService;
enum class SocketConnectionState;

// What a group detail works with. Every member may be null: without the
// group repository a refresh has nothing to fetch (it only counts and
// notifies); without the cache nothing is restored or remembered; without
// the socket nothing follows the server live.
struct GroupDetailServices {
    std::shared_ptr<GroupRepository> groups;
    std::shared_ptr<ChatRepository> chats;
    std::shared_ptr<ConversationRepository> conversations;
    std::shared_ptr<GroupAccessCache> accessCache;
    std::shared_ptr<MeetingRepository> meetings;
    std::shared_ptr<SocketService> socket;
    // Looks the meeting media service up only when a meeting room opens;
    // none until the meetings side has one.
    std::function<std::shared_ptr<MeetingMedia>()> meetingMedia;
    // The foreground call service a meeting runs while it is open.
    std::shared_ptr<CallService> callService;
    // The time and the timers (the member search debounce, the check-in's
    // day); null for the app clock. Outlives the view model.
    Clock* clock = nullptr;
    // Sends reportGroup; without it a report fails.
    std::shared_ptr<ApiClient> reports;
};

// Everything the pages of one opened group need beyond its messages: the
// group record, my access, the features, the members with paging and search,
// the count of pending join requests, the settings saver and the invite link.
// It shows the cached snapshot first, then keeps the record current from the
// server and the socket. One instance per opened group, owned and disposed
// by the page that asked for it; after dispose nothing notifies. Log tag
// "[GroupDetailViewModel]".
class GroupDetailViewModel : public ViewModelBase {
    Q_OBJECT

public:
    static constexpr int kMembersPageSize = 20;
    static constexpr std::chrono::milliseconds kMemberSearchDelay{350};

    GroupDetailViewModel(GroupConversation group, GroupDetailServices services);
    // Shorter forms for pages and tests that need no socket or meetings.
    explicit GroupDetailViewModel(GroupConversation group);
    GroupDetailViewModel(GroupConversation group, std::shared_ptr<GroupRepository> groups,
                         std::shared_ptr<GroupAccessCache> accessCache, std::shared_ptr<ApiClient> reports = nullptr);
    ~GroupDetailViewModel() override;

    // The current record; replaced, never changed in place.
    const GroupConversation& group() const { return group_; }
    const QString& groupId() const { return groupId_; }

    // A detail refresh is running.
    bool isRefreshing() const { return refreshing_; }
    // The server answered (or a cached snapshot exists): I may see the group.
    // Cleared when a refresh answers 403 or 404.
    bool hasAccess() const { return hasAccess_; }
    bool accessConfirmed() const { return hasAccess_; }
    // The last detail refresh failed.
    bool refreshFailed() const { return refreshFailed_; }
    // The cached snapshots were restored (found or not).
    bool cacheRestored() const { return cacheRestored_; }
    // A detail refresh has succeeded at least once.
    bool isLoaded() const { return loaded_; }
    // The features request ended, with or without success (or the snapshot
    // brought the answer).
    bool featuresResolved() const { return featuresResolved_; }
    // The group's effective features; none until known.
    const std::optional<QMap<QString, bool>>& featuresAnswer() const { return featuresAnswer_; }

    // The best known member count: the server's, else the previous one, else
    // the number of member summaries.
    std::optional<int> memberCount() const;
    // The server's count of pending join requests when known, else the number
    // of pending requests seen live.
    int pendingJoinRequestCount() const;
    bool joinRequestCountLoaded() const { return joinRequestCountLoaded_; }
    // Set by setPinnedMessageCount; none until then.
    std::optional<int> pinnedMessageCount() const { return pinnedMessageCount_; }
    bool pinnedCountLoaded() const { return pinnedMessageCount_.has_value(); }
    // ---- daily check-in (group_detail_check_in.cpp)
    // The status of the group's current day is known.
    bool checkInStateKnown() const { return checkInStateKnown_; }
    bool checkInStatusLoaded() const { return checkInStateKnown_; }
    // I have checked in on the group's current day.
    bool checkedInToday() const { return checkedInToday_; }
    // A check-in request runs.
    bool checkingIn() const { return checkingIn_; }
    // The last day ("yyyy-MM-dd") and time zone name the server (or the
    // snapshot) gave.
    const std::optional<QString>& checkInDay() const { return checkInDay_; }
    const std::optional<QString>& checkInTimeZone() const { return checkInTimeZone_; }
    // The timer that fires at the next midnight of the group's zone is armed.
    bool dayRolloverArmed() const { return dayRolloverTimer_ != nullptr; }
    // Single flight: the status of my check-in today. Never throws; a
    // failure keeps a known day only while it is still current.
    QCoro::Task<void> loadCheckInStatus();
    // Single flight: checks me in; the record, or none when already checked
    // in, one runs, or it failed (lastError set unless the server said 409).
    QCoro::Task<std::optional<GroupCheckInRecord>> checkIn();
    // Single flight: when I have access and the group checks in by itself,
    // loads the day's status when not current and checks in when not yet
    // done; the record only when this call checked in.
    QCoro::Task<std::optional<GroupCheckInRecord>> autoCheckInIfDue();
    // The app came back to the foreground while the group's chat is open:
    // refreshes, re-checks the meeting and the check-in day. Waits for nothing.
    void onAppResumed();
    bool isCheckInDayCurrent() const;
    // Arms the one-shot timer for the next midnight of checkInTimeZone (none
    // without a known zone).
    void scheduleDayRollover();
    // The check-in calendar: the month loaded last (kept while a later one
    // loads or fails), the loading flag and the failure of the current load.
    const std::optional<GroupCheckInCalendar>& checkInCalendar() const { return checkInCalendar_; }
    bool calendarLoading() const { return calendarLoading_; }
    bool calendarFailed() const { return calendarFailed_; }
    const std::optional<ApiError>& calendarError() const { return calendarError_; }
    int calendarGeneration() const { return calendarGeneration_; }
    // One month ("yyyy-MM"; the server's current one when none). An answer
    // overtaken by a later load is dropped. Never throws.
    QCoro::Task<void> loadCheckInCalendar(std::optional<QString> month = std::nullopt);

    const QString& memberSearchText() const { return memberSearchText_; }
    const std::optional<QString>& membersCursor() const { return membersCursor_; }
    bool membersHaveMore() const { return membersHaveMore_; }
    bool isLoadingMembers() const { return loadingMembers_; }
    bool isLoadingMoreMembers() const { return loadingMoreMembers_; }
    // The members now come from the members listing, not the detail.
    bool membersFromPaging() const { return membersFromPaging_; }

    // The error of the last failed refresh or save, kept for the pages.
    const std::optional<ApiError>& lastError() const { return lastError_; }
    // None until loaded and after a failed load.
    const std::optional<InviteLink>& inviteLink() const { return inviteLink_; }
    // Raised by every meeting update from the socket.
    int meetingUpdateGeneration() const { return meetingUpdateGeneration_; }

    // A report of the group is being sent.
    bool reporting() const { return reporting_; }
    // The failure of the last report (none when it was no API error); kept
    // until the next report starts.
    const std::optional<ApiError>& reportError() const { return reportError_; }

    // The pages call it when they open: the first time the cached snapshots,
    // the socket subscriptions and a refresh; later the same finished work,
    // except after a failed first load without access, which retries with a
    // plain refresh. Never throws.
    QCoro::Task<void> ensureLoaded();
    // Single flight for the life of the instance: the cached access (and
    // check-in) snapshot of the group. Never throws.
    QCoro::Task<void> restoreCached();
    // Single flight with one follow-up: any number of calls while a refresh
    // runs make exactly one more after it, and complete with it. Never throws.
    QCoro::Task<void> refresh();
    // Refreshes until no follow-up is left; the record then current.
    QCoro::Task<GroupConversation> refreshSettled();
    // Single flight while running: the group's effective features. Never
    // throws; sets featuresResolved in every case.
    QCoro::Task<void> loadFeatures();
    // One page of members (a first page with `reset` or without a cursor);
    // nothing while a page loads. Never throws.
    QCoro::Task<void> loadMembersPage(bool reset = false);
    // Trimmed; a new text reloads the first page 350 ms after the last change.
    void setMemberSearch(const QString& text);
    // Shows the change at once and saves the newest settings; true when they
    // were saved, false (with lastError set and the settings rolled back)
    // when not.
    QCoro::Task<bool> changeSetting(GroupSettings::Changes changes);
    // Remembers the group's access while access is held. Never throws; a
    // failure is logged.
    QCoro::Task<void> writeAccessSnapshot();
    // The group's invite link, or none on any failure. Notifies.
    QCoro::Task<void> loadInviteLink();

    // `conversation`: a conversation map of the socket. Only when it has the
    // key "lockedAt": null clears the lock time, a readable time sets it, an
    // unreadable value changes nothing. Notifies.
    void applyLockedAt(const QJsonObject& conversation);
    // Replaces the record (the info page's group-changed answer). Notifies.
    void setGroup(GroupConversation group);
    void setPinnedMessageCount(int count);
    // Reports the group to the operators with a reason code and the details
    // (trimmed, left out when empty). False at once while a report runs;
    // else true when the server took it, false with reportError() set.
    QCoro::Task<bool> reportGroup(QString description, QString reason);
    // ---- member administration
    // The user id of the member whose administrative operation (removal, chat
    // ban, role, ownership) runs; none when idle. One runs at a time: another
    // asked meanwhile answers false at once, sends nothing and leaves
    // lastError as it stood.
    const std::optional<QString>& busyMemberId() const { return busyMemberId_; }
    // Each answers true on success and false with lastError set; none throws.
    // The record keeps what it had before a failing step.
    // Drops the member and its summary from the record, counts one member
    // less (or the remaining summaries when no count was known) and reloads
    // no member page.
    QCoro::Task<bool> removeMember(QString userId);
    // A ban keeps the member's ban end time; a lift clears it. Nothing is
    // reloaded.
    QCoro::Task<bool> setMemberChatBan(QString userId, bool banned);
    // `role`: admin or member. The record becomes the server's answer and the
    // first member page reloads, not awaited (as after a transfer).
    QCoro::Task<bool> setMemberRole(QString userId, GroupRole role);
    QCoro::Task<bool> transferOwnership(QString userId);
    // No busy guard, and a failure notifies nobody. On success the count
    // becomes the answer's summaries and the first member page reloads.
    QCoro::Task<bool> addMembers(QList<UserSummary> users);
    // The next member page when more exist and no page loads; else nothing.
    QCoro::Task<void> loadMoreMembers();

    // Leaving and dissolving (group_detail_exit.cpp).
    // Each clears lastError, sends its request for the record's group, then
    // forgets the group's cached access and check-in state; a failure sets
    // lastError (the owner's refused leave leaves it clear). None notifies or
    // changes the record: the pages close on success. Once the server has
    // answered, a failed cache removal is only logged, since the group is
    // already gone for me.
    QCoro::Task<GroupLeaveResult> leaveGroup();
    QCoro::Task<bool> dissolveGroup();
    QCoro::Task<bool> deleteHistory();

    // Join requests.
    // The current record's manageJoining ability when it has abilities;
    // otherwise owner or admin.
    bool canManageJoinRequests() const;
    // Nothing unless canManageJoinRequests; else the first page of the
    // group's join requests: the pending ids (PENDING, non-empty) and the
    // server's total become the count, marked loaded, notified. A failure
    // changes nothing. Never throws.
    QCoro::Task<void> refreshJoinRequestCount();

    // Cuts the timers and subscriptions; a request under way lands nowhere.
    void dispose() override;

    // Calls of refresh(), and detail requests actually sent (tests).
    int refreshCount() const { return refreshCount_; }
    int fetchCount() const { return fetchCount_; }
    // Runs of the running meeting's refresh after the socket came back (tests).
    int meetingRefreshCount() const { return meetingRefreshCount_; }

private:
    struct SettingsSaver;

    QCoro::Task<void> runRefreshes();
    QCoro::Task<void> refreshDetail();
    QCoro::Task<void> runRestore();
    QCoro::Task<void> runFirstLoad();
    QCoro::Task<void> fetchFeatures();
    QCoro::Task<bool> updateSettings(GroupSettings settings);
    void applySettings(const GroupSettings& settings);
    SettingsSaver& settingsSaver();
    void subscribeJoinRequests();
    void subscribeMeetingStreams();
    void onJoinRequest(const QJsonObject& payload);
    void onJoinRequestUpdated(const QJsonObject& payload);
    void onConnectionState(SocketConnectionState state);
    QCoro::Task<void> refreshThenMeeting();
    // The frame of the guarded member operations: false when one runs, else
    // the member marked busy (lastError cleared, notified) and true.
    bool beginMemberOperation(const QString& userId);
    // Clears the busy member, notifies, and answers whether it succeeded
    // (lastError set from a failure).
    bool endMemberOperation(std::exception_ptr failure);
    // After a role change or a transfer: the record becomes the answer, the
    // access is remembered and the first member page reloads (not awaited).
    QCoro::Task<void> takeAdministeredGroup(GroupConversation answer);
    Clock& clock() const;
    std::shared_ptr<GroupAccessCache> accessCache() const;
    void cutSubscriptions();

    // Filled by the check-in: the cached check-in snapshot of the restore and
    // the status load that follows it.
    QCoro::Task<void> restoreCheckInSnapshot();
    QCoro::Task<void> runCheckInStatusLoad(Completer<void> done);
    QCoro::Task<void> runCheckIn(Completer<std::optional<GroupCheckInRecord>> done);
    QCoro::Task<void> runAutoCheckIn(Completer<std::optional<GroupCheckInRecord>> done);
    // The group's day turned: the day's state is cleared, then reloaded and
    // checked in when the group does so by itself (not awaited).
    void rollOverCheckInDay();
    QCoro::Task<void> reloadAndCheckIn();
    QDateTime checkInNow() const;
    // After a detail refresh: the held meeting controller takes the merged
    // record's meeting, or is dropped and closed without leaving.
    void updateMeetingController();

    GroupConversation group_;
    QString groupId_;
    GroupDetailServices services_;

    QMetaObject::Connection joinRequestSubscription_;
    QMetaObject::Connection joinRequestUpdateSubscription_;
    QList<QMetaObject::Connection> meetingSubscriptions_;
    QSet<QString> pendingJoinRequestIds_;
    std::optional<int> pendingJoinRequestTotal_;

    std::unique_ptr<SettingsSaver> saver_;
    bool refreshing_ = false;
    bool hasAccess_ = false;
    bool refreshFailed_ = false;
    bool cacheRestored_ = false;
    bool loaded_ = false;
    bool checkInStateKnown_ = false;
    bool checkedInToday_ = false;
    bool checkingIn_ = false;
    std::optional<QString> checkInDay_;
    std::optional<QString> checkInTimeZone_;
    std::unique_ptr<ClockTimer> dayRolloverTimer_;
    std::optional<Completer<void>> checkInStatusLoad_;
    std::optional<Completer<std::optional<GroupCheckInRecord>>> checkInRun_;
    std::optional<Completer<std::optional<GroupCheckInRecord>>> autoCheckInRun_;
    std::optional<GroupCheckInCalendar> checkInCalendar_;
    bool calendarLoading_ = false;
    bool calendarFailed_ = false;
    std::optional<ApiError> calendarError_;
    int calendarGeneration_ = 0;
    bool joinRequestCountLoaded_ = false;
    bool featuresResolved_ = false;
    bool followUp_ = false;
    bool meetingStreamsSubscribed_ = false;
    bool socketConnected_ = false;
    std::optional<Completer<void>> firstLoad_;
    std::optional<Completer<void>> restore_;
    std::optional<Completer<void>> running_;
    std::optional<Completer<void>> features_;

    int meetingUpdateGeneration_ = 0;
    std::optional<int> pinnedMessageCount_;
    std::optional<qint64> memberCount_;
    QString memberSearchText_;
    std::optional<QString> membersCursor_;
    bool membersHaveMore_ = false;
    bool loadingMembers_ = false;
    bool loadingMoreMembers_ = false;
    bool membersFromPaging_ = false;
    std::unique_ptr<ClockTimer> memberSearchTimer_;
    std::optional<ApiError> lastError_;
    std::optional<QMap<QString, bool>> featuresAnswer_;
    std::optional<InviteLink> inviteLink_;

    std::optional<QString> busyMemberId_;

    bool reporting_ = false;
    std::optional<ApiError> reportError_;
    int refreshCount_ = 0;
    int fetchCount_ = 0;
    int meetingRefreshCount_ = 0;

    // Voice meetings (group_detail_meetings.cpp).
public:
    // The info page's rule for starting a meeting: access, owner or admin,
    // not locked, and no active call.
    bool canStartGroupMeeting() const;
    // The group's meeting becomes this one while it is ongoing and is
    // cleared otherwise; a meeting without an id or of another group is
    // ignored.
    void applyMeetingUpdate(const Meeting& meeting, bool notify = false);
    // Single flight per meeting id: a second call for the same id shares the
    // running join, one for another id fails at once with the code
    // MEETING_JOIN_IN_PROGRESS. roomReady with the controller when admitted,
    // awaitingApproval while an admin must approve, failed (lastError set
    // unless the refusal is a quiet one). Never throws.
    QCoro::Task<VoiceMeetingLaunch> joinMeeting(QString meetingId);
    // The controller of an admitted join or start, made and activated here;
    // failed without a connection.
    QCoro::Task<VoiceMeetingLaunch> openMeetingRoom(MeetingJoinResponse response);
    // Joins the group's ongoing meeting, else starts one with these modes
    // (a start refused as already running joins the running meeting). A
    // start the rule refuses fails quietly. Never throws.
    QCoro::Task<VoiceMeetingLaunch> startMeeting(MeetingJoinMode joinMode, MeetingSpeakMode speakMode);
    // The group's meeting read again; an answer overtaken by a meeting event
    // is dropped, a failure sets lastError. Never throws.
    QCoro::Task<void> refreshActiveMeeting();
    // The meeting ended (an empty id: whatever meeting the group holds): the
    // record's meeting is cleared, the controller taken out and closed
    // without leaving, and the exit notice published. Ignored for a meeting
    // the record does not hold.
    void closeMeeting(QString meetingId, std::optional<QString> messageId = std::nullopt,
                      std::optional<qint64> durationSec = std::nullopt,
                      std::optional<qint64> participantCount = std::nullopt);
    // The controller unless it has been closed; else none.
    std::shared_ptr<VoiceMeeting> liveMeeting() const;
    const std::shared_ptr<VoiceMeeting>& meetingController() const { return meetingController_; }
    // The controller's room: through the chat's callback when one is set,
    // else published on meetingControllerStream.
    void showMeetingRoom();
    // The group chat's way to show the room; also the live controller's.
    void setMeetingCallback(std::function<void()> callback);
    bool hasMeetingCallback() const { return static_cast<bool>(meetingCallback_); }
    bool joiningMeeting() const { return joiningMeetingId_.has_value(); }
    const std::optional<QString>& joiningMeetingId() const { return joiningMeetingId_; }
    // For a detail made without one: the meeting calls go through this.
    void adoptMeetingRepository(std::shared_ptr<MeetingRepository> meetings);
    // The five meeting events of the socket, each the event's map.
    void handleMeetingUpdated(const QJsonObject& payload);
    void handleMeetingEnded(const QJsonObject& payload);
    void handleMeetingMutedAll(const QJsonObject& payload);
    void handleMeetingQueue(const QJsonObject& payload);
    void handleMeetingAction(const QJsonObject& payload);

signals:
    // A meeting action code for me ("MUTED_ALL", "JOIN_APPROVED", ...).
    void noticeStream(const QString& code);
    void meetingExitStream(const quillo::MeetingExitNotice& notice);
    // A controller whose room a shown group page should open.
    void meetingControllerStream(std::shared_ptr<quillo::VoiceMeeting> controller);

private:
    QCoro::Task<void> runJoin(QString meetingId, Completer<VoiceMeetingLaunch> done);
    QCoro::Task<VoiceMeetingLaunch> joinSteps(QString meetingId);
    QCoro::Task<VoiceMeetingLaunch> joinRunningMeeting(QString meetingId);
    void failMeeting(ApiError error);
    void onControllerMeetingChanged(const Meeting& meeting);
    // Takes the controller out; null when none.
    std::shared_ptr<VoiceMeeting> takeMeetingController();

    std::shared_ptr<VoiceMeeting> meetingController_;
    std::optional<Completer<VoiceMeetingLaunch>> joiningMeeting_;
    std::optional<QString> joiningMeetingId_;
    std::function<void()> meetingCallback_;

    // Invite link reset (group_detail_settings.cpp).
public:
    // A reset of the invite link runs.
    bool isResettingInviteLink() const { return resettingInviteLink_; }
    // A new link replacing the old one: false at once while one runs
    // (nothing sent); else true with the new link held, or false with
    // lastError set and the old link kept. Notifies at the start and the end.
    QCoro::Task<bool> resetInviteLink();

private:
    bool resettingInviteLink_ = false;

    // Group info: editing, notifications, the pinned count (group_detail_info.cpp).
public:
    // Not locked, and owner or admin or the edit-info right is everyone's.
    bool canEditGroupInfo() const;
    // The first load finished, owner or admin, and not locked.
    bool canSetChatBackground() const;
    // PATCH of the given values (none: not sent); the answer replaces the
    // record as a whole, the access is remembered, notified, true. A failure
    // sets lastError, keeps the record, notifies nobody and answers false.
    QCoro::Task<bool> updateGroupInfo(std::optional<QString> name, std::optional<QString> description,
                                      std::optional<QString> avatarFileId);
    // The muted flag turns first (notified); then unmute, or mute for the
    // duration (one hour when none). A failure gives the flag back, sets
    // lastError, notifies and answers false. Never throws.
    QCoro::Task<bool> setNotifications(bool enabled, std::optional<MuteDuration> duration = std::nullopt);
    // The number of the group's pinned messages, marked loaded, notified; a
    // failure changes nothing. Never throws.
    QCoro::Task<void> refreshPinnedCount();
};

// Whether the member may not send: its chat-banned flag when the server gave
// one, else a ban end time later than now on the clock.
bool isMemberMuted(const GroupMember& member, const Clock& clock);

// How a group's ownership-transfer page is opened: the group views install
// it with their routes. It completes with the page's closing value: true
// when the ownership was handed over, none when it closed without one.
using TransferOwnershipOpener = std::function<QCoro::Task<std::optional<bool>>(std::shared_ptr<GroupDetailViewModel>)>;
void setTransferOwnershipOpener(TransferOwnershipOpener opener);
// False without an installed page or without an answer.
QCoro::Task<bool> openTransferOwnership(std::shared_ptr<GroupDetailViewModel> detail);

}  // namespace quillo

/*
 * Declares the app's REST API as an abstract interface for callers and as the one class that
 * carries it out over HTTP. The interface methods return awaitable tasks that yield a typed
 * record, a list, a raw JSON object or nothing. Behind them, a method fills an ApiCall, the plain
 * description of one request, and passes it to send, or to one of the two templates that wrap send
 * and check the answer's shape before a reader sees it. The templates are defined in this header
 * because more than one source file builds endpoints on them. The implementation's only state is
 * the shared HTTP client, so no call leaves anything behind here for the next.
 */
#pragma once

#include "lib/models/member_dto.h"
#include "lib/transport/api/account_records.h"
#include "lib/transport/api/auth_records.h"
#include "lib/transport/api/call_meeting_records.h"
#include "lib/transport/api/chat_records.h"
#include "lib/transport/api/contact_records.h"
#include "lib/transport/api/group_records.h"
#include "lib/transport/api/wallet_records.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace quillo {

// A forward declaration is enough: the class below holds the client through a shared_ptr, which,
// unlike unique_ptr, can be destroyed while the type is still incomplete. Source files that call
// into the client must include its full header.
class HttpClient;

// The REST API, one method per endpoint. Each fixes its HTTP method, path,
// query, `lang` header, extras and body and reads the answer with its
// record's reader; nothing is caught or converted: the HTTP client's error
// reaches the caller as it is. Methods with a `lang` argument send it as the
// `lang` header (none leaves it out, and the language step supplies the UI
// language); the others send none of their own.
class ApiClient {
public:
    // Virtual so that an implementation can be owned and deleted through a pointer to this
    // interface; without it such a delete would be undefined behaviour.
    virtual ~ApiClient();

    // Authentication and countries.
    virtual QCoro::Task<AuthSession> login(LoginRequest request,
                                           std::optional<QString> lang = QStringLiteral("en")) = 0;
    // Yields the same AuthSession record as login and sign-up, so one piece of code can take over
    // the session from any of the three. Like login, it goes out with the skip-auth extra set.
    virtual QCoro::Task<AuthSession> refreshToken(RefreshTokenRequest request,
                                                  std::optional<QString> lang = QStringLiteral("en")) = 0;
    // The sign-up ("register" is a word of the language).
    virtual QCoro::Task<AuthSession> registerAccount(RegisterRequest request,
                                                     std::optional<QString> lang = QStringLiteral("en")) = 0;
    // Shares its request record with forgotPassword, but the two post to different paths and yield
    // different challenge types, so the compiler keeps a sign-up challenge from being used as a
    // password one.
    virtual QCoro::Task<OtpChallenge> sendRegisterOtp(PhoneOtpRequest request,
                                                      std::optional<QString> lang = QStringLiteral("en")) = 0;
    virtual QCoro::Task<PasswordOtpChallenge> forgotPassword(PhoneOtpRequest request,
                                                             std::optional<QString> lang = QStringLiteral("en")) = 0;
    // Arguments are taken by value throughout this interface. A coroutine keeps by-value
    // parameters in its own frame, so they outlive the caller's temporaries; a reference parameter
    // could dangle once the task suspends for the network.
    virtual QCoro::Task<PasswordResetResult> resetPassword(ResetPasswordRequest request,
                                                           std::optional<QString> lang = QStringLiteral("en")) = 0;
    // The answer has to be a bare JSON list, not an object with a list inside. An empty list is a
    // normal answer and yields an empty QList.
    virtual QCoro::Task<QList<CountryDto>> listCountries(std::optional<QString> lang = QStringLiteral("en")) = 0;

    // The tenant and the signed-in account.
    virtual QCoro::Task<TenantInfo> getMyTenant() = 0;
    // The default and none are different choices here, as for every `lang` that defaults to "en":
    // getMe() sends the header with "en" whatever the UI language is, while getMe(std::nullopt)
    // sends no header of its own. A caller that wants the UI language must pass none explicitly.
    virtual QCoro::Task<MyProfile> getMe(std::optional<QString> lang = QStringLiteral("en")) = 0;
    // The nested optionals are easy to mix up: `update.bio = std::nullopt` leaves the field out of
    // the request, while `update.bio = std::optional<QString>()` sets an empty inner value and so
    // clears the bio. The yielded profile is read from the server's answer, not assembled from the
    // update, so it is the one to show afterwards.
    virtual QCoro::Task<MyProfile> updateMyProfile(ProfileUpdate update,
                                                   std::optional<QString> lang = QStringLiteral("en")) = 0;
    // An absent group count reads as 0, so the caller cannot tell "no groups" from "the server
    // sent no count".
    virtual QCoro::Task<MeStats> getMyStats(std::optional<QString> lang = QStringLiteral("en")) = 0;
    // With none for the nickname the query has no `nickname` key; an empty text still sends one.
    // The reader is stricter than those of the settings: an answer without both of its keys fails
    // instead of falling back to a default.
    virtual QCoro::Task<NicknameAvailability>
    checkNicknameAvailable(std::optional<QString> nickname, std::optional<QString> lang = QStringLiteral("en")) = 0;
    virtual QCoro::Task<UserSettings> getMySettings(std::optional<QString> lang = QStringLiteral("en")) = 0;
    // Only the groups set in the patch are sent, but the answer is read as a complete document.
    // Take all three groups from the result: a group the answer lacks comes back as its defaults,
    // not as the value held before.
    virtual QCoro::Task<UserSettings> updateMySettings(UserSettingsPatch patch,
                                                       std::optional<QString> lang = QStringLiteral("en")) = 0;
    // One bad entry fails the whole list: an element that is no object, or one whose checked field
    // has the wrong kind, throws, and no partial list is yielded. An unreadable time in
    // `lastActiveAt` only makes that field none.
    virtual QCoro::Task<QList<SignedInDevice>> listDevices(std::optional<QString> lang = QStringLiteral("en")) = 0;
    // The count in the result is optional. None means the answer held no count, which is not the
    // same as zero devices signed out.
    virtual QCoro::Task<DeviceSignOutResult>
    signOutOtherDevices(std::optional<QString> lang = QStringLiteral("en")) = 0;
    // The id becomes a path segment, so an empty id, "." or ".." fails with std::invalid_argument
    // before a request is made. Completion is the only sign of success, as no record comes back.
    virtual QCoro::Task<void> signOutDevice(QString deviceId, std::optional<QString> lang = QStringLiteral("en")) = 0;
    // Both passwords travel in the body, never in the URL. As with the sign-out of other devices,
    // a none count in the result means "not told", not zero.
    virtual QCoro::Task<PasswordChangeResult> changePassword(PasswordChange change,
                                                             std::optional<QString> lang = QStringLiteral("en")) = 0;
    // A DELETE that carries a body, on the same "/api/me" path that getMe reads; only the verb
    // tells the two apart, so a mix-up of verbs here would be costly.
    virtual QCoro::Task<void> deleteAccount(AccountDeletionRequest body,
                                            std::optional<QString> lang = QStringLiteral("en")) = 0;
    // The raw answer; the feature store reads the flags out of it.
    virtual QCoro::Task<QJsonObject> getMyFeatures() = 0;

    // Teen mode.
    virtual QCoro::Task<TeenModeStatus> getTeenMode(std::optional<QString> lang = QStringLiteral("en")) = 0;
    // Yields the full status, not just an acknowledgement, so the caller can take remainingSeconds
    // and lockReason straight from it and needs no getTeenMode call afterwards.
    virtual QCoro::Task<TeenModeStatus> sendTeenModeHeartbeat(std::optional<QString> lang = QStringLiteral("en")) = 0;
    // The yielded status is what the server answered, with defaults for absent keys. An answer of
    // {} therefore reads as not enabled, 40 daily minutes and a night from 22:00 to 06:00, so look
    // at `enabled` rather than take completion as proof.
    virtual QCoro::Task<TeenModeStatus> enableTeenMode(TeenModePin pin,
                                                       std::optional<QString> lang = QStringLiteral("en")) = 0;
    virtual QCoro::Task<TeenModeStatus> disableTeenMode(TeenModePin pin,
                                                        std::optional<QString> lang = QStringLiteral("en")) = 0;
    // Whether a lock is still in force is read from lockReason in the yielded status. A none there
    // covers both "no lock" and a wire value this app does not know.
    virtual QCoro::Task<TeenModeStatus> unlockTeenMode(TeenModePin pin,
                                                       std::optional<QString> lang = QStringLiteral("en")) = 0;

    // Conversations (api_client_conversations.cpp).
    virtual QCoro::Task<ConversationListPageDto>
    listConversations(std::optional<QString> cursor = std::nullopt, std::optional<qint64> limit = std::nullopt,
                      std::optional<QString> type = std::nullopt, std::optional<QString> filter = std::nullopt,
                      std::optional<QString> lang = QStringLiteral("en")) = 0;
    // This and getConversationSummary yield the same record type, so the type alone does not tell
    // which endpoint filled it. Code that stores both needs to keep track of that itself.
    virtual QCoro::Task<ConversationDetailDto> getConversation(QString conversationId,
                                                               std::optional<QString> lang = QStringLiteral("en")) = 0;
    virtual QCoro::Task<ConversationDetailDto>
    getConversationSummary(QString conversationId, std::optional<QString> lang = QStringLiteral("en")) = 0;
    // Takes a user in its request, not a conversation id, and yields the conversation. The result
    // is a ConversationDto, not the detail record that the two reads above give.
    virtual QCoro::Task<ConversationDto> openDirectConversation(UserIdRequest request,
                                                                std::optional<QString> lang = QStringLiteral("en")) = 0;
    // Pinning and unpinning are separate methods with one result type instead of a flag argument,
    // and muting follows the same pattern below. Only muteConversation takes a request record
    // besides the id.
    virtual QCoro::Task<PinResult> pinConversation(QString conversationId,
                                                   std::optional<QString> lang = QStringLiteral("en")) = 0;
    virtual QCoro::Task<PinResult> unpinConversation(QString conversationId,
                                                     std::optional<QString> lang = QStringLiteral("en")) = 0;
    virtual QCoro::Task<MuteResult> muteConversation(QString conversationId, MuteRequest request,
                                                     std::optional<QString> lang = QStringLiteral("en")) = 0;
    virtual QCoro::Task<MuteResult> unmuteConversation(QString conversationId,
                                                       std::optional<QString> lang = QStringLiteral("en")) = 0;
    // Unlike deleteMessage, this yields a result record, so the caller has an answer to read and
    // not only the fact of completion.
    virtual QCoro::Task<DeleteConversationResult>
    deleteConversation(QString conversationId, std::optional<QString> lang = QStringLiteral("en")) = 0;
    virtual QCoro::Task<ConversationWallpaperChange>
    setConversationWallpaper(QString conversationId, ChatWallpaperSelection selection,
                             std::optional<QString> lang = QStringLiteral("en")) = 0;
    virtual QCoro::Task<ReadReceiptDto> markConversationRead(QString conversationId, ReadReceiptRequest request,
                                                             std::optional<QString> lang = QStringLiteral("en")) = 0;

    // Messages (api_client_conversations.cpp).
    virtual QCoro::Task<MessagePageDto> getMessages(QString conversationId,
                                                    std::optional<QString> before = std::nullopt,
                                                    std::optional<QString> after = std::nullopt,
                                                    std::optional<QString> around = std::nullopt,
                                                    std::optional<qint64> limit = std::nullopt) = 0;
    // Sending, forwarding and editing all yield a ServerMessage, so one path can merge any of the
    // three results into a conversation. Sending and editing take no `lang`; forwarding does.
    virtual QCoro::Task<ServerMessage> sendMessage(QString conversationId, SendMessageRequest request) = 0;
    virtual QCoro::Task<ServerMessage> forwardMessage(QString conversationId, ClientMessageRef request,
                                                      std::optional<QString> lang = QStringLiteral("en")) = 0;
    // Addressed by conversation, while pinMessage and unpinMessage below are addressed by message.
    // All three yield a MessagePage, a different type from the MessagePageDto of getMessages.
    virtual QCoro::Task<MessagePage> listPinnedMessages(QString conversationId) = 0;
    virtual QCoro::Task<ServerMessage> editMessage(QString messageId, MessageEditRequest request) = 0;
    // Yields nothing, so the caller has to update its own copy of the conversation once the task
    // completes. An exception from the task means there was no confirmation, and the local message
    // should stay.
    virtual QCoro::Task<void> deleteMessage(QString messageId, std::optional<QString> lang = QStringLiteral("en")) = 0;
    virtual QCoro::Task<MessagePage> pinMessage(QString messageId) = 0;
    virtual QCoro::Task<MessagePage> unpinMessage(QString messageId) = 0;
    virtual QCoro::Task<QList<ReactionDetail>>
    listMessageReactions(QString messageId, std::optional<QString> lang = QStringLiteral("en")) = 0;
    // Adding and removing yield the same MessageReactions type, so the caller can handle both
    // results alike. listMessageReactions gives a list of ReactionDetail instead.
    virtual QCoro::Task<MessageReactions> addMessageReaction(QString messageId, ReactionRequest request,
                                                             std::optional<QString> lang = QStringLiteral("en")) = 0;
    // Names the message only; there is no argument to say which reaction is meant.
    virtual QCoro::Task<MessageReactions> removeMessageReaction(QString messageId,
                                                                std::optional<QString> lang = QStringLiteral("en")) = 0;

    // Search (api_client_conversations.cpp): pages of 10 and 20.
    virtual QCoro::Task<SearchResponse> search(std::optional<QString> q,
                                               std::optional<QString> lang = QStringLiteral("en")) = 0;
    // The query text has no default, so the caller must decide even when passing none. The three
    // texts in front of `lang` share one type, so a swapped conversationId and `before` still
    // compile. The page size is not an argument.
    virtual QCoro::Task<MessageSearchPageDto> searchMessages(std::optional<QString> q,
                                                             std::optional<QString> conversationId = std::nullopt,
                                                             std::optional<QString> before = std::nullopt,
                                                             std::optional<QString> lang = QStringLiteral("en")) = 0;
    // A conversation's shared content (api_client_conversations.cpp): one
    // page of a kind (its wire text), in the server's order; no `lang` of its
    // own. The counts of every kind.
    virtual QCoro::Task<SharedContentPageDto> listSharedContent(QString conversationId, QString kind,
                                                                std::optional<QString> before, qint64 limit) = 0;
    // Takes a `lang`, unlike listSharedContent, and no kind, since one answer covers them all.
    virtual QCoro::Task<SharedCounts> getSharedCounts(QString conversationId,
                                                      std::optional<QString> lang = QStringLiteral("en")) = 0;

    // Friends, blocks and users (api_client_contacts.cpp).
    virtual QCoro::Task<FriendsPage> listFriends(std::optional<QString> q = std::nullopt,
                                                 std::optional<QString> cursor = std::nullopt,
                                                 std::optional<qint64> limit = std::nullopt,
                                                 std::optional<QString> lang = QStringLiteral("en")) = 0;
    // `direction` has no default on purpose of the signature: each call has to state it, if only
    // as none. It comes before `lang` with the same type, so a language passed alone would land in
    // the direction.
    virtual QCoro::Task<QList<FriendRequest>>
    listFriendRequests(std::optional<QString> direction, std::optional<QString> lang = QStringLiteral("en")) = 0;
    virtual QCoro::Task<FriendRequest> sendFriendRequest(FriendRequestBody body,
                                                         std::optional<QString> lang = QStringLiteral("en")) = 0;
    // Accepting yields the request record, while declining and cancelling yield nothing. After
    // those two the caller has to drop the request from its own list.
    virtual QCoro::Task<FriendRequest> acceptFriendRequest(QString requestId,
                                                           std::optional<QString> lang = QStringLiteral("en")) = 0;
    virtual QCoro::Task<void> declineFriendRequest(QString requestId,
                                                   std::optional<QString> lang = QStringLiteral("en")) = 0;
    virtual QCoro::Task<void> cancelFriendRequest(QString requestId,
                                                  std::optional<QString> lang = QStringLiteral("en")) = 0;
    // Takes the friend's user id, not the id of the friend request that the three methods above
    // use. Both are plain QString, so the compiler does not catch a mix-up.
    virtual QCoro::Task<void> removeFriend(QString userId, std::optional<QString> lang = QStringLiteral("en")) = 0;
    // The only method of this group without a `lang` argument, so it sends no such header of its
    // own.
    virtual QCoro::Task<RemarkUpdateResult> setFriendRemark(QString userId, RemarkBody body) = 0;
    // Blocking and unblocking yield nothing, so a caller that shows the blocked state has to set
    // it itself after completion or read the user again.
    virtual QCoro::Task<void> blockUser(QString userId, std::optional<QString> lang = QStringLiteral("en")) = 0;
    virtual QCoro::Task<void> unblockUser(QString userId, std::optional<QString> lang = QStringLiteral("en")) = 0;
    virtual QCoro::Task<UserProfile> getUser(QString userId, std::optional<QString> lang = QStringLiteral("en")) = 0;
    // Asks for 20; `country` is left out when none.
    virtual QCoro::Task<QList<FoundUser>> findUsers(std::optional<QString> q,
                                                    std::optional<QString> country = std::nullopt,
                                                    std::optional<QString> lang = QStringLiteral("en")) = 0;
    // A plain list without a cursor: the caller gets everything in one answer and has no way to
    // ask for more. It may be empty.
    virtual QCoro::Task<QList<UserSummaryDto>>
    getCustomerService(std::optional<QString> lang = QStringLiteral("en")) = 0;
    // `cursor` and `limit` are optional and independent; none for either leaves it to the server.
    // Since they come before `lang`, a caller that wants only a language still has to pass both.
    virtual QCoro::Task<CommonGroupsPage> listCommonGroups(QString userId, std::optional<QString> cursor = std::nullopt,
                                                           std::optional<qint64> limit = std::nullopt,
                                                           std::optional<QString> lang = QStringLiteral("en")) = 0;
    // Reports of a user (POST /api/reports) and of a group (POST
    // /api/reports/groups): the description goes trimmed, and not at all
    // when that leaves it empty. The answers are not read.
    virtual QCoro::Task<void> reportUser(QString targetUserId, QString description, QString reason,
                                         std::optional<QString> lang = std::nullopt) = 0;
    // Identifies the group by its conversation id, as the parameter says. The description comes
    // before the reason with the same type, so swapping the two compiles. `lang` defaults to none
    // in both report methods, so by default they follow the UI language, unlike the methods that
    // default to "en".
    virtual QCoro::Task<void> reportGroup(QString conversationId, QString description, QString reason,
                                          std::optional<QString> lang = std::nullopt) = 0;

    // Groups, members and check-ins (api_client_groups.cpp).
    virtual QCoro::Task<ConversationDetailDto> createGroup(CreateGroupBody body,
                                                           std::optional<QString> lang = QStringLiteral("en")) = 0;
    // This and updateGroupSettings take different bodies but yield the same full detail record, so
    // a caller can replace its stored group with the result instead of patching single fields.
    virtual QCoro::Task<ConversationDetailDto> updateGroup(QString groupId, GroupInfoUpdateBody body,
                                                           std::optional<QString> lang = QStringLiteral("en")) = 0;
    virtual QCoro::Task<ConversationDetailDto>
    updateGroupSettings(QString groupId, GroupSettingsUpdate settings,
                        std::optional<QString> lang = QStringLiteral("en")) = 0;
    virtual QCoro::Task<void> deleteGroup(QString groupId, std::optional<QString> lang = QStringLiteral("en")) = 0;
    // Leaving yields a record, while deleting the group yields nothing, so the two cannot share
    // one result handler.
    virtual QCoro::Task<LeaveGroupResult> leaveGroup(QString groupId,
                                                     std::optional<QString> lang = QStringLiteral("en")) = 0;
    // `online` has three states: none does not filter, and true and false are distinct choices.
    // Passing false for "no filter" would be wrong. `limit` is a plain number, so the caller
    // always picks the page size, and only `lang` has a default.
    virtual QCoro::Task<GroupMembersPage> listGroupMembers(QString groupId, std::optional<QString> q,
                                                           std::optional<QString> notInCall, std::optional<bool> online,
                                                           std::optional<QString> cursor, qint64 limit,
                                                           std::optional<QString> lang = QStringLiteral("en")) = 0;
    // Adding members yields the group's detail record, while removeGroupMember yields nothing.
    // After a removal the stored group is out of date until the caller adjusts or reloads it.
    virtual QCoro::Task<ConversationDetailDto> addGroupMembers(QString groupId, UserIdsRequest body,
                                                               std::optional<QString> lang = QStringLiteral("en")) = 0;
    virtual QCoro::Task<void> removeGroupMember(QString groupId, QString userId,
                                                std::optional<QString> lang = QStringLiteral("en")) = 0;
    // The group id comes first and the user id second, in removeGroupMember as well. Both are
    // plain texts, so keep that order in new methods too.
    virtual QCoro::Task<ConversationDetailDto>
    setGroupMemberRole(QString groupId, QString userId, RoleUpdateBody body,
                       std::optional<QString> lang = QStringLiteral("en")) = 0;
    // The new owner goes in the body, in the same UserIdRequest record that opens a direct
    // conversation, and not as a second id argument as in setGroupMemberRole.
    virtual QCoro::Task<ConversationDetailDto>
    transferGroupOwnership(QString groupId, UserIdRequest body, std::optional<QString> lang = QStringLiteral("en")) = 0;
    virtual QCoro::Task<GroupCheckInRecord> checkInGroup(QString groupId,
                                                         std::optional<QString> lang = QStringLiteral("en")) = 0;
    // Reading the status yields another record type than checking in, so the result of
    // checkInGroup cannot stand in for a status.
    virtual QCoro::Task<GroupCheckInStatus> getMyGroupCheckIn(QString groupId,
                                                              std::optional<QString> lang = QStringLiteral("en")) = 0;
    // `month` is a text and may be none, but it has no default, so the caller cannot forget it by
    // accident. The signature does not check its format.
    virtual QCoro::Task<GroupCheckInCalendar>
    getMyCheckInCalendar(QString groupId, std::optional<QString> month,
                         std::optional<QString> lang = QStringLiteral("en")) = 0;

    // One-to-one and group calls (api_client_groups.cpp).
    virtual QCoro::Task<CallJoinResponse> startCall(CreateCallRequest request,
                                                    std::optional<QString> lang = QStringLiteral("en")) = 0;
    // Yields the same CallJoinResponse as startCall, so the code that enters a call can be shared
    // by the one who starts it and the one who joins. Only the start takes a request record;
    // joining needs just the id.
    virtual QCoro::Task<CallJoinResponse> joinCall(QString callId,
                                                   std::optional<QString> lang = QStringLiteral("en")) = 0;
    virtual QCoro::Task<CallRecord> getCall(QString callId, std::optional<QString> lang = QStringLiteral("en")) = 0;
    // Leaving needs a request record besides the id, while rejecting takes the id alone. Neither
    // yields anything.
    virtual QCoro::Task<void> leaveCall(QString callId, LeaveCallRequest request,
                                        std::optional<QString> lang = QStringLiteral("en")) = 0;
    virtual QCoro::Task<void> rejectCall(QString callId, std::optional<QString> lang = QStringLiteral("en")) = 0;
    // Yields a CallRecord as getCall does, so the result can replace the caller's stored call
    // without another read.
    virtual QCoro::Task<CallRecord> inviteToCall(QString callId, UserIdsRequest body,
                                                 std::optional<QString> lang = QStringLiteral("en")) = 0;
    virtual QCoro::Task<CallConnectedEvent> markConnected(QString callId,
                                                          std::optional<QString> lang = QStringLiteral("en")) = 0;
    // Takes no call id, so the servers can be fetched before any call exists.
    virtual QCoro::Task<IceServers> getIceServers(std::optional<QString> lang = QStringLiteral("en")) = 0;

    // Voice meetings (api_client_groups.cpp); none sends a `lang` of its own.
    virtual QCoro::Task<MeetingJoinResponse> createMeeting(StartMeetingRequest request) = 0;
    virtual QCoro::Task<Meeting> getMeeting(QString meetingId) = 0;
    // Creating and joining yield one type, so the same code can enter a meeting either way.
    // getMeeting yields a Meeting instead and does not give what a join answer gives.
    virtual QCoro::Task<MeetingJoinResponse> joinMeeting(QString meetingId) = 0;
    // Not to be confused with `end`: both take only the meeting id and yield nothing, so calling
    // the wrong one compiles.
    virtual QCoro::Task<void> leaveMeeting(QString meetingId) = 0;
    // `list` and `cursor` are neighbours of the same type and have no defaults, so pass them by
    // position with care. The page size is always the caller's choice.
    virtual QCoro::Task<MeetingParticipantPage> listParticipants(QString meetingId, std::optional<QString> list,
                                                                 std::optional<QString> cursor, qint64 limit) = 0;
    virtual QCoro::Task<MeetingInviteResult> invite(QString meetingId, UserIdsRequest body) = 0;
    // There is no on or off argument, so the caller cannot state a microphone state here. setHand,
    // by contrast, carries its state in a request record.
    virtual QCoro::Task<void> setMic(QString meetingId) = 0;
    virtual QCoro::Task<Meeting> setHand(QString meetingId, RaiseHandRequest request) = 0;
    // This and reviewHand have identical signatures and differ only in what is being reviewed, so
    // the compiler cannot notice when one is called for the other. The meeting id comes before the
    // user id in every method that takes both.
    virtual QCoro::Task<void> reviewJoinRequest(QString meetingId, QString userId, ReviewDecision decision) = 0;
    virtual QCoro::Task<void> reviewHand(QString meetingId, QString userId, ReviewDecision decision) = 0;
    virtual QCoro::Task<void> removeParticipant(QString meetingId, QString userId) = 0;
    virtual QCoro::Task<void> inviteToSpeak(QString meetingId, QString userId) = 0;
    virtual QCoro::Task<void> muteParticipant(QString meetingId, QString userId) = 0;
    virtual QCoro::Task<void> end(QString meetingId) = 0;
    // Yields the Meeting, while muteParticipant yields nothing: after muting everyone the caller
    // can take over the answer, after muting one participant it has to update its own view.
    virtual QCoro::Task<Meeting> muteAll(QString meetingId) = 0;
    // setHand, muteAll and this yield the same Meeting record as getMeeting, so a caller can store
    // each of these results the same way.
    virtual QCoro::Task<Meeting> updateSettings(QString meetingId, MeetingSettingsUpdate update) = 0;

    // Wallet, point gifts and red packets (api_client_wallet.cpp); none sends
    // a `lang` of its own. The two bodies are the wallet repository's maps.
    virtual QCoro::Task<WalletSummary> getWallet() = 0;
    // Pages of 30.
    virtual QCoro::Task<WalletTransactionPage>
    fetchTransactions(std::optional<QString> category, std::optional<QString> month, std::optional<QString> before) = 0;
    // Mind the order: month comes first and category second here, while fetchTransactions takes
    // category first and month second. Both are optional texts, so arguments copied from one call
    // to the other compile and filter by the wrong thing.
    virtual QCoro::Task<PointsTotals> fetchMonthlyTotals(std::optional<QString> month,
                                                         std::optional<QString> category) = 0;
    // Asks for 10.
    virtual QCoro::Task<QList<RecentGiftRecipient>> fetchRecentRecipients() = 0;
    // The body is an untyped JSON object, so a missing or misspelt key is not caught at compile
    // time. QJsonObject keeps its keys sorted, so the order in which the caller inserted them is
    // lost. Both points hold for sendRedPacket too.
    virtual QCoro::Task<TransferReceipt> createTransfer(QJsonObject body) = 0;
    virtual QCoro::Task<PointsTransfer> getTransfer(QString transferId) = 0;
    // Accepting and declining yield the same TransferClaimResult, so the type does not say which
    // of the two was asked for.
    virtual QCoro::Task<TransferClaimResult> acceptTransfer(QString transferId) = 0;
    virtual QCoro::Task<TransferClaimResult> declineTransfer(QString transferId) = 0;
    virtual QCoro::Task<RedPacket> sendRedPacket(QJsonObject body) = 0;
    virtual QCoro::Task<RedPacket> getRedPacket(QString packetId) = 0;
    // Yields its own result type, not the RedPacket that sendRedPacket and getRedPacket give, so
    // opening a packet does not refresh a stored one by itself.
    virtual QCoro::Task<RedPacketOpenResult> openRedPacket(QString packetId) = 0;

    // Files and chat wallpapers (api_client_wallet.cpp).
    virtual QCoro::Task<FileUploadTicket> createFileUpload(FileUploadRequest request) = 0;
    // Names the file by id alone. The interface has no method that takes the file's bytes, so
    // moving the content happens outside it, between createFileUpload and this call.
    virtual QCoro::Task<UploadedFile> completeFileUpload(QString fileId) = 0;
    virtual QCoro::Task<SignedFileUrl> getFileUrl(QString fileId) = 0;
    // The only method of the files section with a `lang` argument, and it yields a plain list
    // without paging.
    virtual QCoro::Task<QList<ChatWallpaper>>
    listChatWallpapers(std::optional<QString> lang = QStringLiteral("en")) = 0;
};

// One request of an endpoint method, as the table fixes it.
struct ApiCall {
    // The verb as bytes, such as "GET" or "PATCH"; send passes it to the HTTP client unchanged.
    QByteArray method;
    // Ids inside the path must already be percent-encoded, as api_call::path does, because send
    // does not encode it again. Query values do not belong here but in `query`.
    QString path;
    // A list, not a map, so order is kept and a key may occur twice. Entries with an invalid value
    // may stay in: send skips them, which lets endpoint methods append optional filters without
    // testing each one.
    QList<QPair<QString, QVariant>> query;
    // None sends no `lang` header from here.
    std::optional<QString> lang;
    // None means no body was given, which differs from an empty object: that one is sent as {}.
    std::optional<QJsonObject> body;
    // A body whose keys go in order; takes the place of `body` when set.
    std::optional<OrderedJsonObject> orderedBody;
    // Settings for the HTTP client, not for the server, such as the skip-auth mark. send assigns
    // the whole map to the request, so put in everything the call needs.
    QVariantMap extras;
};

// A path parameter as exactly one percent-encoded segment.
QString pathSegment(const QString& value);

// The one implementation: everything rides on the shared HTTP client and its
// base URL of the moment the call is built.
class HttpApiClient : public ApiClient {
public:
    // The pointer must not be null: send uses it without a check. Ownership is shared, so other
    // parts of the app can hold the same client.
    explicit HttpApiClient(std::shared_ptr<HttpClient> http);

    // The request of a call and its decoded answer (undefined when empty);
    // the endpoint tables of the other subsystems build on these.
    QCoro::Task<QJsonValue> send(ApiCall call);
    // The answer must be a JSON object, read by `reader`.
    template <typename Record> QCoro::Task<Record> sendForObject(ApiCall call, Record (*reader)(const QJsonObject&));
    // The answer must be a JSON list whose elements are objects.
    template <typename Record>
    QCoro::Task<QList<Record>> sendForList(ApiCall call, Record (*reader)(const QJsonObject&));

    // The overrides repeat no default arguments, and C++ does not inherit them: getMe() compiles
    // on an ApiClient reference, but on an HttpApiClient the language has to be given. Hold the
    // object through the interface to get the defaults. `override` turns a signature that no
    // longer matches the interface into a compile error.
    QCoro::Task<AuthSession> login(LoginRequest request, std::optional<QString> lang) override;
    QCoro::Task<AuthSession> refreshToken(RefreshTokenRequest request, std::optional<QString> lang) override;
    QCoro::Task<AuthSession> registerAccount(RegisterRequest request, std::optional<QString> lang) override;
    QCoro::Task<OtpChallenge> sendRegisterOtp(PhoneOtpRequest request, std::optional<QString> lang) override;
    QCoro::Task<PasswordOtpChallenge> forgotPassword(PhoneOtpRequest request, std::optional<QString> lang) override;
    QCoro::Task<PasswordResetResult> resetPassword(ResetPasswordRequest request, std::optional<QString> lang) override;
    QCoro::Task<QList<CountryDto>> listCountries(std::optional<QString> lang) override;
    QCoro::Task<TenantInfo> getMyTenant() override;
    QCoro::Task<MyProfile> getMe(std::optional<QString> lang) override;
    QCoro::Task<MyProfile> updateMyProfile(ProfileUpdate update, std::optional<QString> lang) override;
    QCoro::Task<MeStats> getMyStats(std::optional<QString> lang) override;
    QCoro::Task<NicknameAvailability> checkNicknameAvailable(std::optional<QString> nickname,
                                                             std::optional<QString> lang) override;
    QCoro::Task<UserSettings> getMySettings(std::optional<QString> lang) override;
    QCoro::Task<UserSettings> updateMySettings(UserSettingsPatch patch, std::optional<QString> lang) override;
    QCoro::Task<QList<SignedInDevice>> listDevices(std::optional<QString> lang) override;
    QCoro::Task<DeviceSignOutResult> signOutOtherDevices(std::optional<QString> lang) override;
    QCoro::Task<void> signOutDevice(QString deviceId, std::optional<QString> lang) override;
    QCoro::Task<PasswordChangeResult> changePassword(PasswordChange change, std::optional<QString> lang) override;
    QCoro::Task<void> deleteAccount(AccountDeletionRequest body, std::optional<QString> lang) override;
    QCoro::Task<QJsonObject> getMyFeatures() override;
    QCoro::Task<TeenModeStatus> getTeenMode(std::optional<QString> lang) override;
    QCoro::Task<TeenModeStatus> sendTeenModeHeartbeat(std::optional<QString> lang) override;
    QCoro::Task<TeenModeStatus> enableTeenMode(TeenModePin pin, std::optional<QString> lang) override;
    QCoro::Task<TeenModeStatus> disableTeenMode(TeenModePin pin, std::optional<QString> lang) override;
    QCoro::Task<TeenModeStatus> unlockTeenMode(TeenModePin pin, std::optional<QString> lang) override;

    // Called directly on this class, all five arguments have to be written out, even where the
    // interface defaults them to none.
    QCoro::Task<ConversationListPageDto> listConversations(std::optional<QString> cursor, std::optional<qint64> limit,
                                                           std::optional<QString> type, std::optional<QString> filter,
                                                           std::optional<QString> lang) override;
    QCoro::Task<ConversationDetailDto> getConversation(QString conversationId, std::optional<QString> lang) override;
    QCoro::Task<ConversationDetailDto> getConversationSummary(QString conversationId,
                                                              std::optional<QString> lang) override;
    QCoro::Task<ConversationDto> openDirectConversation(UserIdRequest request, std::optional<QString> lang) override;
    QCoro::Task<PinResult> pinConversation(QString conversationId, std::optional<QString> lang) override;
    QCoro::Task<PinResult> unpinConversation(QString conversationId, std::optional<QString> lang) override;
    QCoro::Task<MuteResult> muteConversation(QString conversationId, MuteRequest request,
                                             std::optional<QString> lang) override;
    QCoro::Task<MuteResult> unmuteConversation(QString conversationId, std::optional<QString> lang) override;
    QCoro::Task<DeleteConversationResult> deleteConversation(QString conversationId,
                                                             std::optional<QString> lang) override;
    QCoro::Task<ConversationWallpaperChange> setConversationWallpaper(QString conversationId,
                                                                      ChatWallpaperSelection selection,
                                                                      std::optional<QString> lang) override;
    QCoro::Task<ReadReceiptDto> markConversationRead(QString conversationId, ReadReceiptRequest request,
                                                     std::optional<QString> lang) override;
    QCoro::Task<MessagePageDto> getMessages(QString conversationId, std::optional<QString> before,
                                            std::optional<QString> after, std::optional<QString> around,
                                            std::optional<qint64> limit) override;
    QCoro::Task<ServerMessage> sendMessage(QString conversationId, SendMessageRequest request) override;
    QCoro::Task<ServerMessage> forwardMessage(QString conversationId, ClientMessageRef request,
                                              std::optional<QString> lang) override;
    QCoro::Task<MessagePage> listPinnedMessages(QString conversationId) override;
    QCoro::Task<ServerMessage> editMessage(QString messageId, MessageEditRequest request) override;
    QCoro::Task<void> deleteMessage(QString messageId, std::optional<QString> lang) override;
    QCoro::Task<MessagePage> pinMessage(QString messageId) override;
    QCoro::Task<MessagePage> unpinMessage(QString messageId) override;
    QCoro::Task<QList<ReactionDetail>> listMessageReactions(QString messageId, std::optional<QString> lang) override;
    QCoro::Task<MessageReactions> addMessageReaction(QString messageId, ReactionRequest request,
                                                     std::optional<QString> lang) override;
    QCoro::Task<MessageReactions> removeMessageReaction(QString messageId, std::optional<QString> lang) override;
    QCoro::Task<SearchResponse> search(std::optional<QString> q, std::optional<QString> lang) override;
    QCoro::Task<MessageSearchPageDto> searchMessages(std::optional<QString> q, std::optional<QString> conversationId,
                                                     std::optional<QString> before,
                                                     std::optional<QString> lang) override;
    QCoro::Task<SharedContentPageDto> listSharedContent(QString conversationId, QString kind,
                                                        std::optional<QString> before, qint64 limit) override;
    QCoro::Task<SharedCounts> getSharedCounts(QString conversationId, std::optional<QString> lang) override;

    QCoro::Task<FriendsPage> listFriends(std::optional<QString> q, std::optional<QString> cursor,
                                         std::optional<qint64> limit, std::optional<QString> lang) override;
    QCoro::Task<QList<FriendRequest>> listFriendRequests(std::optional<QString> direction,
                                                         std::optional<QString> lang) override;
    QCoro::Task<FriendRequest> sendFriendRequest(FriendRequestBody body, std::optional<QString> lang) override;
    QCoro::Task<FriendRequest> acceptFriendRequest(QString requestId, std::optional<QString> lang) override;
    QCoro::Task<void> declineFriendRequest(QString requestId, std::optional<QString> lang) override;
    QCoro::Task<void> cancelFriendRequest(QString requestId, std::optional<QString> lang) override;
    QCoro::Task<void> removeFriend(QString userId, std::optional<QString> lang) override;
    QCoro::Task<RemarkUpdateResult> setFriendRemark(QString userId, RemarkBody body) override;
    QCoro::Task<void> blockUser(QString userId, std::optional<QString> lang) override;
    QCoro::Task<void> unblockUser(QString userId, std::optional<QString> lang) override;
    QCoro::Task<UserProfile> getUser(QString userId, std::optional<QString> lang) override;
    QCoro::Task<QList<FoundUser>> findUsers(std::optional<QString> q, std::optional<QString> country,
                                            std::optional<QString> lang) override;
    QCoro::Task<QList<UserSummaryDto>> getCustomerService(std::optional<QString> lang) override;
    QCoro::Task<CommonGroupsPage> listCommonGroups(QString userId, std::optional<QString> cursor,
                                                   std::optional<qint64> limit, std::optional<QString> lang) override;
    // The interface's default for `lang` is none here, not "en", so code that calls this class
    // directly should pass std::nullopt to behave the same.
    QCoro::Task<void> reportUser(QString targetUserId, QString description, QString reason,
                                 std::optional<QString> lang) override;
    QCoro::Task<void> reportGroup(QString conversationId, QString description, QString reason,
                                  std::optional<QString> lang) override;

    QCoro::Task<ConversationDetailDto> createGroup(CreateGroupBody body, std::optional<QString> lang) override;
    QCoro::Task<ConversationDetailDto> updateGroup(QString groupId, GroupInfoUpdateBody body,
                                                   std::optional<QString> lang) override;
    QCoro::Task<ConversationDetailDto> updateGroupSettings(QString groupId, GroupSettingsUpdate settings,
                                                           std::optional<QString> lang) override;
    QCoro::Task<void> deleteGroup(QString groupId, std::optional<QString> lang) override;
    QCoro::Task<LeaveGroupResult> leaveGroup(QString groupId, std::optional<QString> lang) override;
    QCoro::Task<GroupMembersPage> listGroupMembers(QString groupId, std::optional<QString> q,
                                                   std::optional<QString> notInCall, std::optional<bool> online,
                                                   std::optional<QString> cursor, qint64 limit,
                                                   std::optional<QString> lang) override;
    QCoro::Task<ConversationDetailDto> addGroupMembers(QString groupId, UserIdsRequest body,
                                                       std::optional<QString> lang) override;
    QCoro::Task<void> removeGroupMember(QString groupId, QString userId, std::optional<QString> lang) override;
    QCoro::Task<ConversationDetailDto> setGroupMemberRole(QString groupId, QString userId, RoleUpdateBody body,
                                                          std::optional<QString> lang) override;
    QCoro::Task<ConversationDetailDto> transferGroupOwnership(QString groupId, UserIdRequest body,
                                                              std::optional<QString> lang) override;
    QCoro::Task<GroupCheckInRecord> checkInGroup(QString groupId, std::optional<QString> lang) override;
    QCoro::Task<GroupCheckInStatus> getMyGroupCheckIn(QString groupId, std::optional<QString> lang) override;
    QCoro::Task<GroupCheckInCalendar> getMyCheckInCalendar(QString groupId, std::optional<QString> month,
                                                           std::optional<QString> lang) override;

    QCoro::Task<CallJoinResponse> startCall(CreateCallRequest request, std::optional<QString> lang) override;
    QCoro::Task<CallJoinResponse> joinCall(QString callId, std::optional<QString> lang) override;
    QCoro::Task<CallRecord> getCall(QString callId, std::optional<QString> lang) override;
    QCoro::Task<void> leaveCall(QString callId, LeaveCallRequest request, std::optional<QString> lang) override;
    QCoro::Task<void> rejectCall(QString callId, std::optional<QString> lang) override;
    QCoro::Task<CallRecord> inviteToCall(QString callId, UserIdsRequest body, std::optional<QString> lang) override;
    QCoro::Task<CallConnectedEvent> markConnected(QString callId, std::optional<QString> lang) override;
    QCoro::Task<IceServers> getIceServers(std::optional<QString> lang) override;

    // The meeting methods have no default arguments in the interface either, so they are called
    // alike through either class.
    QCoro::Task<MeetingJoinResponse> createMeeting(StartMeetingRequest request) override;
    QCoro::Task<Meeting> getMeeting(QString meetingId) override;
    QCoro::Task<MeetingJoinResponse> joinMeeting(QString meetingId) override;
    QCoro::Task<void> leaveMeeting(QString meetingId) override;
    QCoro::Task<MeetingParticipantPage> listParticipants(QString meetingId, std::optional<QString> list,
                                                         std::optional<QString> cursor, qint64 limit) override;
    QCoro::Task<MeetingInviteResult> invite(QString meetingId, UserIdsRequest body) override;
    QCoro::Task<void> setMic(QString meetingId) override;
    QCoro::Task<Meeting> setHand(QString meetingId, RaiseHandRequest request) override;
    QCoro::Task<void> reviewJoinRequest(QString meetingId, QString userId, ReviewDecision decision) override;
    QCoro::Task<void> reviewHand(QString meetingId, QString userId, ReviewDecision decision) override;
    QCoro::Task<void> removeParticipant(QString meetingId, QString userId) override;
    QCoro::Task<void> inviteToSpeak(QString meetingId, QString userId) override;
    QCoro::Task<void> muteParticipant(QString meetingId, QString userId) override;
    QCoro::Task<void> end(QString meetingId) override;
    QCoro::Task<Meeting> muteAll(QString meetingId) override;
    QCoro::Task<Meeting> updateSettings(QString meetingId, MeetingSettingsUpdate update) override;

    QCoro::Task<WalletSummary> getWallet() override;
    QCoro::Task<WalletTransactionPage> fetchTransactions(std::optional<QString> category, std::optional<QString> month,
                                                         std::optional<QString> before) override;
    QCoro::Task<PointsTotals> fetchMonthlyTotals(std::optional<QString> month,
                                                 std::optional<QString> category) override;
    QCoro::Task<QList<RecentGiftRecipient>> fetchRecentRecipients() override;
    QCoro::Task<TransferReceipt> createTransfer(QJsonObject body) override;
    QCoro::Task<PointsTransfer> getTransfer(QString transferId) override;
    QCoro::Task<TransferClaimResult> acceptTransfer(QString transferId) override;
    QCoro::Task<TransferClaimResult> declineTransfer(QString transferId) override;
    QCoro::Task<RedPacket> sendRedPacket(QJsonObject body) override;
    QCoro::Task<RedPacket> getRedPacket(QString packetId) override;
    QCoro::Task<RedPacketOpenResult> openRedPacket(QString packetId) override;

    QCoro::Task<FileUploadTicket> createFileUpload(FileUploadRequest request) override;
    QCoro::Task<UploadedFile> completeFileUpload(QString fileId) override;
    QCoro::Task<SignedFileUrl> getFileUrl(QString fileId) override;
    QCoro::Task<QList<ChatWallpaper>> listChatWallpapers(std::optional<QString> lang) override;

private:
    // Running tasks hold `this`, not a share of the client of their own. Keep the HttpApiClient
    // alive until its tasks have finished, or the HTTP client may go away in the middle of a
    // request.
    std::shared_ptr<HttpClient> http_;
};

// Fails the way a record's reader does when an answer has the wrong shape.
[[noreturn]] void throwAnswerShape(const QString& record, const QString& problem);
// Returns the object or throws; there is no empty result to test for. `record` is only the name
// that the error shows, such as "answer", "features" or "answer[2]".
QJsonObject requireObjectAnswer(const QJsonValue& answer, const QString& record);

// Record is deduced from the function pointer, so &TeenModeStatus::fromJson gives a
// TeenModeStatus, and free functions such as meStatsFromJson fit as well. A lambda does not,
// because deduction applies no conversion to a function pointer. An empty answer counts as a
// failure, so endpoints that may answer nothing must use send.
template <typename Record>
QCoro::Task<Record> HttpApiClient::sendForObject(ApiCall call, Record (*reader)(const QJsonObject&))
{
    // The call is not needed afterwards, so it is moved into send's own frame instead of copied.
    const QJsonValue answer = co_await send(std::move(call));
    co_return reader(requireObjectAnswer(answer, QStringLiteral("answer")));
}

// All or nothing: the first element that is no object or that the reader refuses throws, and the
// records read so far are discarded. An empty list never reaches the reader.
template <typename Record>
QCoro::Task<QList<Record>> HttpApiClient::sendForList(ApiCall call, Record (*reader)(const QJsonObject&))
{
    const QJsonValue answer = co_await send(std::move(call));
    // Null and an empty answer fail here too; neither is taken for an empty list.
    if (!answer.isArray())
        throwAnswerShape(QStringLiteral("answer"), QStringLiteral("expected a list"));
    QList<Record> records;
    const QJsonArray items = answer.toArray();
    records.reserve(items.size());
    // Counts by index because the position goes into the error: for [{...}, {...}, 5] the failure
    // names "answer[2]", counted from zero. The records keep the order of the server's list.
    for (qsizetype i = 0; i < items.size(); ++i)
        records.append(reader(requireObjectAnswer(items.at(i), QStringLiteral("answer[%1]").arg(i))));
    co_return records;
}

}  // namespace quillo

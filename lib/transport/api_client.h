/*
 * Offers the server's REST endpoints as awaitable C++ calls, split into an abstract interface that
 * callers can hold and one implementation that travels over a shared HTTP client. An endpoint is
 * described as an ApiCall value, handed to `send`, and its decoded JSON is checked for shape
 * before a record's reader turns it into a typed result. `sendForObject` and `sendForList` carry
 * that check, and being templates used by other subsystems they are defined here in the header.
 * Failures travel as exceptions through the awaited task, so a caller gets either a complete
 * record or an error.
 */
#pragma once

#include "lib/session/auth_records.h"
#include "lib/transport/account_records.h"
#include "lib/transport/chat_records.h"
#include "lib/models/member_dto.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace quillo {

// A forward declaration is enough because only a std::shared_ptr to the client is named here, and
// shared_ptr accepts an incomplete type. Code that creates or calls an HttpClient needs its full
// header.
class HttpClient;

// The REST API, one method per endpoint. Each fixes its HTTP method, path,
// query, `lang` header, extras and body and reads the answer with its
// record's reader; nothing is caught or converted: the HTTP client's error
// reaches the caller as it is. Methods with a `lang` argument send it as the
// `lang` header (none leaves it out, and the language step supplies the UI
// language); the others send none of their own.
class ApiClient {
public:
    // Virtual so that an implementation held through an ApiClient pointer is destroyed completely.
    // The other members are pure virtual, so a new endpoint has to be implemented in every
    // concrete subclass before that subclass can be created.
    virtual ~ApiClient();

    // Authentication and countries.
    virtual QCoro::Task<AuthSession> login(LoginRequest request, std::optional<QString> lang = QStringLiteral("en")) = 0;
    // Requests and texts are taken by value here and in the other methods: a coroutine copies its
    // parameters into its own frame, so a caller's temporary may be gone while the call is still
    // suspended. A reference parameter would dangle in that case.
    virtual QCoro::Task<AuthSession> refreshToken(RefreshTokenRequest request,
                                                  std::optional<QString> lang = QStringLiteral("en")) = 0;
    // The sign-up ("register" is a word of the language).
    virtual QCoro::Task<AuthSession> registerAccount(RegisterRequest request,
                                                     std::optional<QString> lang = QStringLiteral("en")) = 0;
    virtual QCoro::Task<OtpChallenge> sendRegisterOtp(PhoneOtpRequest request,
                                                      std::optional<QString> lang = QStringLiteral("en")) = 0;
    virtual QCoro::Task<PasswordOtpChallenge> forgotPassword(PhoneOtpRequest request,
                                                             std::optional<QString> lang = QStringLiteral("en")) = 0;
    virtual QCoro::Task<PasswordResetResult> resetPassword(ResetPasswordRequest request,
                                                           std::optional<QString> lang = QStringLiteral("en")) = 0;
    // `lang` has three cases: `listCountries()` sends "en", `listCountries(QStringLiteral("vi"))`
    // sends "vi", and `listCountries(std::nullopt)` sends no header of its own. Leaving the
    // argument out is therefore not the same as passing none.
    virtual QCoro::Task<QList<CountryDto>> listCountries(std::optional<QString> lang = QStringLiteral("en")) = 0;

    // The tenant and the signed-in account.
    virtual QCoro::Task<TenantInfo> getMyTenant() = 0;
    virtual QCoro::Task<MyProfile> getMe(std::optional<QString> lang = QStringLiteral("en")) = 0;
    virtual QCoro::Task<MyProfile> updateMyProfile(ProfileUpdate update,
                                                   std::optional<QString> lang = QStringLiteral("en")) = 0;
    virtual QCoro::Task<MeStats> getMyStats(std::optional<QString> lang = QStringLiteral("en")) = 0;
    // `nickname` has no default, so a caller without one must pass std::nullopt explicitly. A
    // single argument always lands in `nickname`, never in `lang`.
    virtual QCoro::Task<NicknameAvailability> checkNicknameAvailable(std::optional<QString> nickname,
                                                                     std::optional<QString> lang = QStringLiteral("en")) = 0;
    virtual QCoro::Task<UserSettings> getMySettings(std::optional<QString> lang = QStringLiteral("en")) = 0;
    virtual QCoro::Task<UserSettings> updateMySettings(UserSettingsPatch patch,
                                                       std::optional<QString> lang = QStringLiteral("en")) = 0;
    virtual QCoro::Task<QList<SignedInDevice>> listDevices(std::optional<QString> lang = QStringLiteral("en")) = 0;
    virtual QCoro::Task<DeviceSignOutResult> signOutOtherDevices(std::optional<QString> lang = QStringLiteral("en")) = 0;
    // There is no record to read, so success is simply the task finishing without an exception;
    // await it, or a failure goes unnoticed. `deleteAccount` and `deleteMessage` work the same
    // way.
    virtual QCoro::Task<void> signOutDevice(QString deviceId, std::optional<QString> lang = QStringLiteral("en")) = 0;
    virtual QCoro::Task<PasswordChangeResult> changePassword(PasswordChange change,
                                                             std::optional<QString> lang = QStringLiteral("en")) = 0;
    virtual QCoro::Task<void> deleteAccount(AccountDeletionBody body, std::optional<QString> lang = QStringLiteral("en")) = 0;
    // The raw answer; the feature store reads the flags out of it.
    virtual QCoro::Task<QJsonObject> getMyFeatures() = 0;

    // Teen mode.
    virtual QCoro::Task<TeenModeStatus> getTeenMode(std::optional<QString> lang = QStringLiteral("en")) = 0;
    // Answers the same TeenModeStatus as the other four teen mode calls, so a caller can handle
    // the status from a heartbeat, a read or a PIN action with one piece of code.
    virtual QCoro::Task<TeenModeStatus> sendTeenModeHeartbeat(std::optional<QString> lang = QStringLiteral("en")) = 0;
    virtual QCoro::Task<TeenModeStatus> enableTeenMode(TeenModePin pin, std::optional<QString> lang = QStringLiteral("en")) = 0;
    virtual QCoro::Task<TeenModeStatus> disableTeenMode(TeenModePin pin,
                                                        std::optional<QString> lang = QStringLiteral("en")) = 0;
    virtual QCoro::Task<TeenModeStatus> unlockTeenMode(TeenModePin pin, std::optional<QString> lang = QStringLiteral("en")) = 0;

    // Conversations (api_client_conversations.cpp).
    virtual QCoro::Task<ConversationListPageDto> listConversations(std::optional<QString> cursor = std::nullopt,
                                                                   std::optional<qint64> limit = std::nullopt,
                                                                   std::optional<QString> type = std::nullopt,
                                                                   std::optional<QString> filter = std::nullopt,
                                                                   std::optional<QString> lang = QStringLiteral("en")) = 0;
    virtual QCoro::Task<ConversationDetailDto> getConversation(QString conversationId,
                                                               std::optional<QString> lang = QStringLiteral("en")) = 0;
    // Shares its result type with `getConversation`, so the compiler cannot tell the two answers
    // apart; code that stores one must remember which call it came from.
    virtual QCoro::Task<ConversationDetailDto> getConversationSummary(QString conversationId,
                                                                      std::optional<QString> lang = QStringLiteral("en")) = 0;
    // Gives a ConversationDto, not the ConversationDetailDto of the two reads above, so its result
    // cannot stand in for theirs.
    virtual QCoro::Task<ConversationDto> openDirectConversation(UserIdRequest request,
                                                                std::optional<QString> lang = QStringLiteral("en")) = 0;
    virtual QCoro::Task<PinResult> pinConversation(QString conversationId, std::optional<QString> lang = QStringLiteral("en")) = 0;
    virtual QCoro::Task<PinResult> unpinConversation(QString conversationId, std::optional<QString> lang = QStringLiteral("en")) = 0;
    virtual QCoro::Task<MuteResult> muteConversation(QString conversationId, MuteRequest request,
                                                     std::optional<QString> lang = QStringLiteral("en")) = 0;
    // Takes no request, unlike `muteConversation`, yet both answer a MuteResult, so one handler
    // can apply either change.
    virtual QCoro::Task<MuteResult> unmuteConversation(QString conversationId, std::optional<QString> lang = QStringLiteral("en")) = 0;
    virtual QCoro::Task<DeleteConversationResult> deleteConversation(QString conversationId,
                                                                     std::optional<QString> lang = QStringLiteral("en")) = 0;
    virtual QCoro::Task<ConversationWallpaperChange> setConversationWallpaper(QString conversationId,
                                                                              ChatWallpaperSelection selection,
                                                                              std::optional<QString> lang = QStringLiteral("en")) = 0;
    virtual QCoro::Task<ReadReceiptDto> markConversationRead(QString conversationId, ReadReceiptRequest request,
                                                             std::optional<QString> lang = QStringLiteral("en")) = 0;

    // Messages (api_client_conversations.cpp).
    virtual QCoro::Task<MessagePageDto> getMessages(QString conversationId, std::optional<QString> before = std::nullopt,
                                                    std::optional<QString> after = std::nullopt,
                                                    std::optional<QString> around = std::nullopt,
                                                    std::optional<qint64> limit = std::nullopt) = 0;
    // Has no `lang` argument, like `editMessage`, `getMessages` and the pin calls; the "en"
    // default of the neighbouring methods does not apply to them.
    virtual QCoro::Task<ServerMessage> sendMessage(QString conversationId, SendMessageRequest request) = 0;
    virtual QCoro::Task<ServerMessage> forwardMessage(QString conversationId, ClientMessageRef request,
                                                      std::optional<QString> lang = QStringLiteral("en")) = 0;
    virtual QCoro::Task<MessagePage> listPinnedMessages(QString conversationId) = 0;
    virtual QCoro::Task<ServerMessage> editMessage(QString messageId, MessageEditRequest request) = 0;
    virtual QCoro::Task<void> deleteMessage(QString messageId, std::optional<QString> lang = QStringLiteral("en")) = 0;
    // Answers a MessagePage, the type `listPinnedMessages` gives, and not the single message. It
    // is a different type from the MessagePageDto of `getMessages`, so the two kinds of page do
    // not mix.
    virtual QCoro::Task<MessagePage> pinMessage(QString messageId) = 0;
    virtual QCoro::Task<MessagePage> unpinMessage(QString messageId) = 0;
    virtual QCoro::Task<QList<ReactionDetail>> listMessageReactions(QString messageId,
                                                                    std::optional<QString> lang = QStringLiteral("en")) = 0;
    virtual QCoro::Task<MessageReactions> addMessageReaction(QString messageId, ReactionRequest request,
                                                             std::optional<QString> lang = QStringLiteral("en")) = 0;
    // Names only the message: unlike `addMessageReaction` there is no request saying which
    // reaction is meant.
    virtual QCoro::Task<MessageReactions> removeMessageReaction(QString messageId,
                                                                std::optional<QString> lang = QStringLiteral("en")) = 0;

    // Search (api_client_conversations.cpp): pages of 10 and 20.
    virtual QCoro::Task<SearchResponse> search(std::optional<QString> q, std::optional<QString> lang = QStringLiteral("en")) = 0;
    // The four parameters share one type, so arguments in the wrong order still compile. To page
    // without a conversation, fill the gap: `searchMessages(q, std::nullopt, before)`; with two
    // arguments the second is taken as `conversationId`. `listConversations` and `getMessages`
    // need the same care.
    virtual QCoro::Task<MessageSearchPageDto> searchMessages(std::optional<QString> q,
                                                             std::optional<QString> conversationId = std::nullopt,
                                                             std::optional<QString> before = std::nullopt,
                                                             std::optional<QString> lang = QStringLiteral("en")) = 0;
};

// One request of an endpoint method, as the table fixes it.
struct ApiCall {
    QByteArray method;
    // An id placed in here goes through `pathSegment` first. Unencoded, a "/" in it would add a
    // segment and a "?" would begin the query, so the request would reach another route.
    QString path;
    // A list of pairs keeps the order of insertion and may hold a key twice, which a map would
    // not. QVariant lets a number such as a page limit stand beside texts.
    QList<QPair<QString, QVariant>> query;
    // None and an empty text are different values: only none means that the call brings no
    // language of its own.
    std::optional<QString> lang;
    // None is distinct from an empty object, so a call without a body can be told from one whose
    // body is `{}`. QJsonObject does not keep insertion order, so a body whose keys must stay in a
    // given order does not fit this field.
    std::optional<QJsonObject> body;
    // Keys are unique: inserting one a second time replaces its value.
    QVariantMap extras;
};

// A path parameter as exactly one percent-encoded segment.
QString pathSegment(const QString& value);

// The one implementation: everything rides on the shared HTTP client and its
// base URL of the moment the call is built.
class HttpApiClient : public ApiClient {
public:
    // Shares ownership, so the HTTP client lives at least as long as this object, even if the
    // creator drops its own pointer. `explicit` keeps a bare shared_ptr from turning into an API
    // client unnoticed.
    explicit HttpApiClient(std::shared_ptr<HttpClient> http);

    // The request of a call and its decoded answer (undefined when empty);
    // the endpoint tables of the other subsystems build on these.
    QCoro::Task<QJsonValue> send(ApiCall call);
    // The answer must be a JSON object, read by `reader`.
    template <typename Record>
    QCoro::Task<Record> sendForObject(ApiCall call, Record (*reader)(const QJsonObject&));
    // The answer must be a JSON list whose elements are objects.
    template <typename Record>
    QCoro::Task<QList<Record>> sendForList(ApiCall call, Record (*reader)(const QJsonObject&));

    // The overrides repeat no default arguments, and C++ picks defaults by the static type of the
    // object. `getMe()` compiles through an ApiClient reference and sends "en"; through an
    // HttpApiClient the language must be written out. A different default added here would make
    // the same call behave differently depending on the type it is made through.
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
    QCoro::Task<void> deleteAccount(AccountDeletionBody body, std::optional<QString> lang) override;
    QCoro::Task<QJsonObject> getMyFeatures() override;
    QCoro::Task<TeenModeStatus> getTeenMode(std::optional<QString> lang) override;
    QCoro::Task<TeenModeStatus> sendTeenModeHeartbeat(std::optional<QString> lang) override;
    QCoro::Task<TeenModeStatus> enableTeenMode(TeenModePin pin, std::optional<QString> lang) override;
    QCoro::Task<TeenModeStatus> disableTeenMode(TeenModePin pin, std::optional<QString> lang) override;
    QCoro::Task<TeenModeStatus> unlockTeenMode(TeenModePin pin, std::optional<QString> lang) override;

    // Called on this class directly, all five arguments are required, for the reason given at
    // `login`.
    QCoro::Task<ConversationListPageDto> listConversations(std::optional<QString> cursor, std::optional<qint64> limit,
                                                           std::optional<QString> type, std::optional<QString> filter,
                                                           std::optional<QString> lang) override;
    QCoro::Task<ConversationDetailDto> getConversation(QString conversationId, std::optional<QString> lang) override;
    QCoro::Task<ConversationDetailDto> getConversationSummary(QString conversationId, std::optional<QString> lang) override;
    QCoro::Task<ConversationDto> openDirectConversation(UserIdRequest request, std::optional<QString> lang) override;
    QCoro::Task<PinResult> pinConversation(QString conversationId, std::optional<QString> lang) override;
    QCoro::Task<PinResult> unpinConversation(QString conversationId, std::optional<QString> lang) override;
    QCoro::Task<MuteResult> muteConversation(QString conversationId, MuteRequest request, std::optional<QString> lang) override;
    QCoro::Task<MuteResult> unmuteConversation(QString conversationId, std::optional<QString> lang) override;
    QCoro::Task<DeleteConversationResult> deleteConversation(QString conversationId, std::optional<QString> lang) override;
    QCoro::Task<ConversationWallpaperChange> setConversationWallpaper(QString conversationId, ChatWallpaperSelection selection,
                                                                      std::optional<QString> lang) override;
    QCoro::Task<ReadReceiptDto> markConversationRead(QString conversationId, ReadReceiptRequest request,
                                                     std::optional<QString> lang) override;
    QCoro::Task<MessagePageDto> getMessages(QString conversationId, std::optional<QString> before, std::optional<QString> after,
                                            std::optional<QString> around, std::optional<qint64> limit) override;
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
                                                     std::optional<QString> before, std::optional<QString> lang) override;

private:
    // Keeps the client alive, but not this object: a member coroutine holds only the `this`
    // pointer, so an HttpApiClient must outlive the tasks that still use it.
    std::shared_ptr<HttpClient> http_;
};

// Fails the way a record's reader does when an answer has the wrong shape.
[[noreturn]] void throwAnswerShape(const QString& record, const QString& problem);
// Declared ahead of the templates because their calls to it do not depend on `Record` and are
// looked up where the templates are defined. The check matters since QJsonValue::toObject() turns
// a non-object into an empty object, which a lenient reader would accept as a record full of
// defaults.
QJsonObject requireObjectAnswer(const QJsonValue& answer, const QString& record);

// `Record` is deduced from the reader, a plain function pointer: both a static member such as
// `WalletSummary::fromJson` and a free function such as `pointsTotalsFromJson` fit, a capturing
// lambda does not. An empty answer arrives as undefined, which is no object, so it fails instead
// of giving a default record.
template <typename Record>
QCoro::Task<Record> HttpApiClient::sendForObject(ApiCall call, Record (*reader)(const QJsonObject&))
{
    // `call` is not used again, so it can be moved. An exception from `send` leaves at this await,
    // before the reader runs.
    const QJsonValue answer = co_await send(std::move(call));
    co_return reader(requireObjectAnswer(answer, QStringLiteral("answer")));
}

// All or nothing: one element of the wrong shape, or one the reader rejects, fails the whole call.
// An empty list is a valid answer and gives an empty result.
template <typename Record>
QCoro::Task<QList<Record>> HttpApiClient::sendForList(ApiCall call, Record (*reader)(const QJsonObject&))
{
    const QJsonValue answer = co_await send(std::move(call));
    // Needed because toArray() gives an empty array for any other kind, so an object, null or an
    // empty answer would otherwise pass for a list with no entries.
    if (!answer.isArray())
        throwAnswerShape(QStringLiteral("answer"), QStringLiteral("expected a list"));
    QList<Record> records;
    const QJsonArray items = answer.toArray();
    // No element is skipped, so the final size is known here.
    records.reserve(items.size());
    // Counts by index because the position goes into the error label. With three elements whose
    // second is a text, i = 0 is read, then i = 1 fails as "answer[1]"; the first record is
    // discarded and the third is never looked at.
    for (qsizetype i = 0; i < items.size(); ++i)
        records.append(reader(requireObjectAnswer(items.at(i), QStringLiteral("answer[%1]").arg(i))));
    // Reached only when every element was read, so the result has the server's order and the same
    // number of entries.
    co_return records;
}

}  // namespace quillo

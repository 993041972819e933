/*
 * Turns the sign-in, account and teen-mode endpoints into HTTP requests and reads their JSON
 * answers into records. A method builds an ApiCall with its fixed verb and path, adds a body or
 * query where needed, and hands it to sendForObject or sendForList, which await send and then run
 * the record's reader. Calls whose answer does not matter await send directly and drop the result.
 * send is the single place where an ApiCall meets the HTTP client, so a change there touches every
 * endpoint. An error from building, sending or reading leaves through the awaited task.
 */
#include "lib/transport/api/api_client.h"

#include "lib/transport/api/api_call_builder.h"

#include "lib/models/json_reader.h"
#include "lib/transport/http/http_client.h"

namespace quillo {

using api_call::make;

namespace {

// Marks a call through its extras, which send puts on the request options; login and token refresh
// use it. The call comes in and goes out by value, so it can wrap a make(...) result in one
// expression.
ApiCall withSkipAuth(ApiCall built)
{
    built.extras.insert(QString::fromLatin1(http_extra::kSkipAuth), true);
    return built;
}

}  // namespace

// Defined out of line so that compilers which tie a class's vtable to such a virtual emit it once,
// with this source file.
ApiClient::~ApiClient() = default;

// toPercentEncoding escapes the UTF-8 bytes of everything but letters, digits, "-", ".", "_" and
// "~", so "a/b" becomes "a%2Fb" and cannot open a second segment. The result is plain ASCII, so
// the Latin-1 conversion loses nothing. Dots pass unchanged, which is why api_call::segment
// refuses "." and ".." before it calls this.
QString pathSegment(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

void throwAnswerShape(const QString& record, const QString& problem)
{
    throw JsonFormatError(record, problem);
}

// An empty answer arrives from send as undefined, so it fails here just as null, a list or a
// number does.
QJsonObject requireObjectAnswer(const QJsonValue& answer, const QString& record)
{
    if (!answer.isObject())
        throwAnswerShape(record, QStringLiteral("expected an object, got ") + jsonKindName(answer));
    return answer.toObject();
}

HttpApiClient::HttpApiClient(std::shared_ptr<HttpClient> http) : http_(std::move(http)) {}

QCoro::Task<QJsonValue> HttpApiClient::send(ApiCall call)
{
    HttpRequestOptions options = http_->newRequest(call.method, call.path);
    // An unset optional became an invalid QVariant in api_call::value and is dropped here, so its
    // key stays out of the URL altogether. The other entries keep the order in which they were
    // added.
    for (const auto& entry : call.query) {
        if (entry.second.isValid() && !entry.second.isNull())
            options.query.append(entry);
    }
    if (call.lang)
        options.headers.set(QStringLiteral("lang"), *call.lang);
    // Replaces rather than merges: extras that newRequest may have put on the options do not
    // survive this line.
    options.extras = call.extras;
    // QJsonObject keeps its keys sorted, so a body that must go out in a given order comes as
    // orderedBody, which wins when both are set. With neither, the body is left as newRequest made
    // it.
    if (call.orderedBody)
        options.body = HttpBody::fromOrderedJson(*call.orderedBody);
    else if (call.body)
        options.body = HttpBody::fromJson(QJsonObject(*call.body));
    options.responseType = HttpResponseType::Json;
    const HttpResponse response = co_await http_->fetch(options);
    // Undefined stands for no JSON at all and stays distinct from a JSON null.
    co_return response.json().value_or(QJsonValue(QJsonValue::Undefined));
}

QCoro::Task<AuthSession> HttpApiClient::login(LoginRequest request, std::optional<QString> lang)
{
    ApiCall built = withSkipAuth(make("POST", QStringLiteral("/api/auth/login"), lang));
    built.orderedBody = request.toOrderedJson();
    co_return co_await sendForObject(built, &AuthSession::fromJson);
}

QCoro::Task<AuthSession> HttpApiClient::refreshToken(RefreshTokenRequest request, std::optional<QString> lang)
{
    ApiCall built = withSkipAuth(make("POST", QStringLiteral("/api/auth/refresh"), lang, request.toJson()));
    co_return co_await sendForObject(built, &AuthSession::fromJson);
}

QCoro::Task<AuthSession> HttpApiClient::registerAccount(RegisterRequest request, std::optional<QString> lang)
{
    ApiCall built = make("POST", QStringLiteral("/api/auth/register"), lang);
    built.orderedBody = request.toOrderedJson();
    co_return co_await sendForObject(built, &AuthSession::fromJson);
}

QCoro::Task<OtpChallenge> HttpApiClient::sendRegisterOtp(PhoneOtpRequest request, std::optional<QString> lang)
{
    ApiCall built = make("POST", QStringLiteral("/api/auth/register/otp"), lang);
    built.orderedBody = request.toOrderedJson();
    co_return co_await sendForObject(built, &OtpChallenge::fromJson);
}

QCoro::Task<PasswordOtpChallenge> HttpApiClient::forgotPassword(PhoneOtpRequest request, std::optional<QString> lang)
{
    ApiCall built = make("POST", QStringLiteral("/api/auth/password/forgot"), lang);
    built.orderedBody = request.toOrderedJson();
    co_return co_await sendForObject(built, &otpChallengeFromJson);
}

QCoro::Task<PasswordResetResult> HttpApiClient::resetPassword(ResetPasswordRequest request, std::optional<QString> lang)
{
    ApiCall built = make("POST", QStringLiteral("/api/auth/password/reset"), lang);
    built.orderedBody = request.toOrderedJson();
    co_return co_await sendForObject(built, &PasswordResetResult::fromJson);
}

QCoro::Task<QList<CountryDto>> HttpApiClient::listCountries(std::optional<QString> lang)
{
    ApiCall built = make("GET", QStringLiteral("/api/auth/countries"), lang);
    co_return co_await sendForList(built, &CountryDto::fromJson);
}

QCoro::Task<TenantInfo> HttpApiClient::getMyTenant()
{
    ApiCall built = make("GET", QStringLiteral("/api/tenants/me"));
    co_return co_await sendForObject(built, &TenantInfo::fromJson);
}

QCoro::Task<MyProfile> HttpApiClient::getMe(std::optional<QString> lang)
{
    ApiCall built = make("GET", QStringLiteral("/api/me"), lang);
    co_return co_await sendForObject(built, &MyProfile::fromJson);
}

QCoro::Task<MyProfile> HttpApiClient::updateMyProfile(ProfileUpdate update, std::optional<QString> lang)
{
    ApiCall built = make("PATCH", QStringLiteral("/api/me/profile"), lang, update.toJson());
    co_return co_await sendForObject(built, &MyProfile::fromJson);
}

QCoro::Task<MeStats> HttpApiClient::getMyStats(std::optional<QString> lang)
{
    ApiCall built = make("GET", QStringLiteral("/api/me/stats"), lang);
    co_return co_await sendForObject(built, &meStatsFromJson);
}

QCoro::Task<NicknameAvailability> HttpApiClient::checkNicknameAvailable(std::optional<QString> nickname,
                                                                        std::optional<QString> lang)
{
    ApiCall built = make("GET", QStringLiteral("/api/me/nickname-available"), lang);
    api_call::query(built, "nickname", api_call::value(nickname));
    co_return co_await sendForObject(built, &NicknameAvailability::fromJson);
}

QCoro::Task<UserSettings> HttpApiClient::getMySettings(std::optional<QString> lang)
{
    ApiCall built = make("GET", QStringLiteral("/api/me/settings"), lang);
    co_return co_await sendForObject(built, &UserSettings::fromJson);
}

// Each group in the patch goes out with all its keys, so start from the current group and use
// copyWith: a fresh NotificationSettings with only `sound` turned off would also send the six
// other switches as on.
QCoro::Task<UserSettings> HttpApiClient::updateMySettings(UserSettingsPatch patch, std::optional<QString> lang)
{
    ApiCall built = make("PATCH", QStringLiteral("/api/me/settings"), lang, patch.toJson());
    co_return co_await sendForObject(built, &UserSettings::fromJson);
}

QCoro::Task<QList<SignedInDevice>> HttpApiClient::listDevices(std::optional<QString> lang)
{
    ApiCall built = make("GET", QStringLiteral("/api/me/devices"), lang);
    co_return co_await sendForList(built, &SignedInDevice::fromJson);
}

QCoro::Task<DeviceSignOutResult> HttpApiClient::signOutOtherDevices(std::optional<QString> lang)
{
    ApiCall built = make("POST", QStringLiteral("/api/me/devices/sign-out-others"), lang);
    co_return co_await sendForObject(built, &DeviceSignOutResult::fromJson);
}

// path throws std::invalid_argument for "", "." or ".." before send runs; since this is a
// coroutine, the caller sees it on awaiting the task. The answer is dropped, whatever its shape.
QCoro::Task<void> HttpApiClient::signOutDevice(QString deviceId, std::optional<QString> lang)
{
    ApiCall built = make("DELETE", api_call::path("/api/me/devices/", deviceId), lang);
    co_await send(built);
}

QCoro::Task<PasswordChangeResult> HttpApiClient::changePassword(PasswordChange change, std::optional<QString> lang)
{
    ApiCall built = make("PUT", QStringLiteral("/api/me/password"), lang, change.toJson());
    co_return co_await sendForObject(built, &PasswordChangeResult::fromJson);
}

QCoro::Task<void> HttpApiClient::deleteAccount(AccountDeletionRequest body, std::optional<QString> lang)
{
    ApiCall built = make("DELETE", QStringLiteral("/api/me"), lang, body.toJson());
    co_await send(built);
}

// The caller gets the object itself, so no reader runs; the shape check is called directly, and
// its error names "features" instead of "answer".
QCoro::Task<QJsonObject> HttpApiClient::getMyFeatures()
{
    ApiCall built = make("GET", QStringLiteral("/api/me/features"));
    const QJsonValue answer = co_await send(built);
    co_return requireObjectAnswer(answer, QStringLiteral("features"));
}

QCoro::Task<TeenModeStatus> HttpApiClient::getTeenMode(std::optional<QString> lang)
{
    ApiCall built = make("GET", QStringLiteral("/api/me/teen-mode"), lang);
    co_return co_await sendForObject(built, &TeenModeStatus::fromJson);
}

QCoro::Task<TeenModeStatus> HttpApiClient::sendTeenModeHeartbeat(std::optional<QString> lang)
{
    ApiCall built = make("POST", QStringLiteral("/api/me/teen-mode/heartbeat"), lang);
    co_return co_await sendForObject(built, &TeenModeStatus::fromJson);
}

QCoro::Task<TeenModeStatus> HttpApiClient::enableTeenMode(TeenModePin pin, std::optional<QString> lang)
{
    ApiCall built = make("POST", QStringLiteral("/api/me/teen-mode/enable"), lang, pin.toJson());
    co_return co_await sendForObject(built, &TeenModeStatus::fromJson);
}

QCoro::Task<TeenModeStatus> HttpApiClient::disableTeenMode(TeenModePin pin, std::optional<QString> lang)
{
    ApiCall built = make("POST", QStringLiteral("/api/me/teen-mode/disable"), lang, pin.toJson());
    co_return co_await sendForObject(built, &TeenModeStatus::fromJson);
}

QCoro::Task<TeenModeStatus> HttpApiClient::unlockTeenMode(TeenModePin pin, std::optional<QString> lang)
{
    ApiCall built = make("POST", QStringLiteral("/api/me/teen-mode/unlock"), lang, pin.toJson());
    co_return co_await sendForObject(built, &TeenModeStatus::fromJson);
}

}  // namespace quillo

/*
 * Attaches the stored access token to outgoing requests and reacts to 401 and 403 answers.
 * onRequest reads the token from the store; onError either refreshes it and resends the request,
 * ends the session, or shows the server's message. The request's extras carry state between
 * attempts, above all the mark that a refresh has already been used. Two member flags keep
 * sign-outs started through signOutOnce and dialogs from overlapping.
 */
#include "lib/transport/http/auth_interceptor.h"

#include "lib/base/detached_task.h"
#include "lib/transport/http/api_error.h"
#include "lib/transport/http/http_client.h"
#include "lib/transport/http/token_refresher.h"
#include "lib/transport/http/transport_ui_hooks.h"
#include "lib/transport/stores/secure_store.h"

#include <QJsonObject>

namespace quillo {

namespace {
const QString kTag = QStringLiteral("[AuthInterceptor]");

// An empty result stands for no usable code, including a body that is not an object, and matches
// none of the comparisons in onError.
QString bodyCode(const HttpError& error)
{
    const QJsonValue code = error.data().toObject().value(QStringLiteral("code"));
    if (code.isString())
        return code.toString();
    if (code.isDouble())
        return QString::number(code.toDouble());
    return {};
}
}  // namespace

bool isTeenModeEndpoint(const QString& path)
{
    return path.endsWith(QLatin1String("/api/me/teen-mode/enable")) ||
           path.endsWith(QLatin1String("/api/me/teen-mode/disable")) ||
           path.endsWith(QLatin1String("/api/me/teen-mode/unlock"));
}

AuthInterceptor::AuthInterceptor(HttpClient& client, std::shared_ptr<SecureStore> store,
                                 std::shared_ptr<TokenRefresher> refresher)
    : client_(client), store_(std::move(store)), refresher_(std::move(refresher))
{
}

QCoro::Task<std::optional<HttpResponse>> AuthInterceptor::onRequest(HttpRequestOptions& options)
{
    if (options.extraFlag(QString::fromLatin1(http_extra::kSkipAuth)))
        co_return std::nullopt;
    const QString key = QString::fromLatin1(session_key::kAccessToken);
    const auto token = co_await store_->read(key);
    // A blank stored token counts as no token, and the request goes out without either header.
    if (token && !token->trimmed().isEmpty()) {
        options.headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *token);
        options.headers.set(QStringLiteral("accessToken"), *token);
    }
    co_return std::nullopt;
}

// Returns a response only when the resend succeeds. Otherwise it returns none and leaves the
// failure in error, which the resend may have replaced.
QCoro::Task<std::optional<HttpResponse>> AuthInterceptor::onError(HttpError& error, HttpRequestOptions& options)
{
    const QString code = bodyCode(error);
    // The encryption step, which ran before this one, owns these failures.
    if (code.startsWith(QLatin1String("ENC_")))
        co_return std::nullopt;
    if (options.extraFlag(QString::fromLatin1(http_extra::kSkipAuth)))
        co_return std::nullopt;
    // Failures without a status become 0 and so pass both the 403 and the 401 branch untouched.
    const int status = error.statusCode().value_or(0);

    if (status == 403) {
        if (code == QLatin1String("TEEN_MODE_LOCKED")) {
            transportUiHooks().onTeenModeLocked(error.data());
            co_return std::nullopt;
        }
        const QString path = options.url().path();
        const std::optional<QString> message = ApiError::fromHttpError(error).message();
        // This must come before the missing-message check below, or a teen-mode 403 without text
        // would sign the user out. A refused disable shows no dialog from here.
        if (isTeenModeEndpoint(path)) {
            if (message && !path.endsWith(QLatin1String("/disable")))
                startDetached(showNotAllowed(*message), kTag, QStringLiteral("not-allowed dialog"));
            co_return std::nullopt;
        }
        if (!message) {
            co_await signOutOnce();
            co_return std::nullopt;
        }
        if (dialogShowing_ || transportUiHooks().hasNavigatorContext())
            options.extras.insert(QString::fromLatin1(http_extra::kApiErrorMessagePresented), true);
        // Detached, because awaiting the dialog would hold the failed call open until
        // showInfoDialog finishes.
        startDetached(showNotAllowed(*message), kTag, QStringLiteral("not-allowed dialog"));
        co_return std::nullopt;
    }

    if (status != 401)
        co_return std::nullopt;
    // The resent request was refused too, so the session ends here instead of refreshing again and
    // again.
    if (options.extraFlag(QString::fromLatin1(http_extra::kAuthRetried))) {
        co_await clearSession();
        co_return std::nullopt;
    }
    // The refresh has three outcomes: a token leads to a resend, none ends the session, and an
    // exception proves nothing about the session, so the stored tokens are kept and the request is
    // only marked.
    std::optional<QString> token;
    bool inconclusive = false;
    try {
        token = co_await refreshOnce();
    } catch (...) {
        inconclusive = true;
    }
    if (inconclusive) {
        options.extras.insert(QString::fromLatin1(http_extra::kAuthRefreshInconclusive), true);
        co_return std::nullopt;
    }
    if (!token) {
        co_await clearSession();
        co_return std::nullopt;
    }
    // Set before fetch so that the resent request carries the mark that the check above looks for.
    options.extras.insert(QString::fromLatin1(http_extra::kAuthRetried), true);
    options.headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *token);
    options.headers.set(QStringLiteral("accessToken"), *token);
    HttpResponse resent;
    std::optional<HttpError> resendFailure;
    try {
        resent = co_await client_.fetch(options);
    } catch (const HttpError& failure) {
        resendFailure = failure;
    }
    if (resendFailure) {
        // The caller then sees why the resend failed, not the 401 that the refresh already dealt
        // with.
        error = *resendFailure;
        co_return std::nullopt;
    }
    co_return resent;
}

QCoro::Task<std::optional<QString>> AuthInterceptor::refreshOnce()
{
    co_return co_await refresher_->refreshOnce();
}

QCoro::Task<void> AuthInterceptor::clearSession()
{
    const QString accessKey = QString::fromLatin1(session_key::kAccessToken);
    const QString refreshKey = QString::fromLatin1(session_key::kRefreshToken);
    const QString deviceKey = QString::fromLatin1(session_key::kDeviceId);
    // Started together: QCoro tasks run eagerly up to their first wait.
    auto deleteAccess = store_->deleteKey(accessKey);
    auto deleteRefresh = store_->deleteKey(refreshKey);
    auto deleteDevice = store_->deleteKey(deviceKey);
    // All three deletions are awaited even when one fails, and the first failure is kept for the
    // rethrow.
    std::exception_ptr failure;
    try {
        co_await std::move(deleteAccess);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        co_await std::move(deleteRefresh);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    try {
        co_await std::move(deleteDevice);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    // A failed deletion stops here, before the services are reset, the user is marked signed out
    // or the page changes.
    if (failure)
        std::rethrow_exception(failure);
    co_await transportUiHooks().resetSessionServices();
    transportUiHooks().setSignedIn(false);
    transportUiHooks().goToOrganizationCode();
}

QCoro::Task<void> AuthInterceptor::signOutOnce()
{
    // A second caller returns at once and does not wait for the sign-out in progress.
    if (signingOut_)
        co_return;
    signingOut_ = true;
    std::exception_ptr failure;
    try {
        co_await clearSession();
    } catch (...) {
        failure = std::current_exception();
    }
    // Cleared on failure as well; left set, it would turn every later sign-out into a no-op.
    signingOut_ = false;
    if (failure)
        std::rethrow_exception(failure);
}

// message is taken by value because the detached coroutine outlives the caller's local string. The
// interceptor itself must also live until the dialog closes, since dialogShowing_ is written
// afterwards.
QCoro::Task<void> AuthInterceptor::showNotAllowed(QString message)
{
    // A message that arrives while a dialog is open is dropped, not queued.
    if (dialogShowing_ || !transportUiHooks().hasNavigatorContext())
        co_return;
    dialogShowing_ = true;
    const QString title =
        transportUiHooks().isChinese() ? QStringLiteral("无法执行此操作") : QStringLiteral("Action not allowed");
    try {
        co_await transportUiHooks().showInfoDialog(title, message);
    } catch (...) {
        // A dialog that cannot be shown must not keep the next one away.
    }
    dialogShowing_ = false;
}

}  // namespace quillo

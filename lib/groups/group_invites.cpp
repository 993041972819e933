/*
 * Turns failed invite calls into display text and holds fetched previews in one map for the
 * process. A user of the cache builds a key with keyOf, asks fresh, and on a miss fetches the
 * preview and hands it to store. The map has no lock, so calls to it belong on one thread.
 */
#include "lib/groups/group_invites.h"

#include "lib/app/error_messages.h"
#include "lib/base/clock.h"
#include "lib/transport/http/api_error.h"
#include "lib/transport/http/http_error.h"

namespace quillo {
namespace {

struct CacheEntry {
    // Stamped when store runs, not when the request was sent.
    std::chrono::microseconds fetchedAt;
    GroupInvitePreview preview;
};

QHash<QString, CacheEntry>& cacheEntries()
{
    static QHash<QString, CacheEntry> entries;
    return entries;
}

}  // namespace

QString inviteJoinErrorText(const HttpError& error, const QString& fallback, const AppLocalizations& texts)
{
    const ApiError apiError = ApiError::fromHttpError(error);
    ErrorMessageOptions options;
    // The code is tested before the status, so a GROUP_FULL error sent with a 404 still reads as a
    // full group.
    if (apiError.code() == QStringLiteral("GROUP_FULL"))
        options.override = texts.pick("该群成员已满", "This group is full");
    else if (apiError.statusCode() == 404)
        options.override = texts.pick("邀请链接无效", "Invalid invite link");
    return errorMessageOf(apiError, fallback, options).value_or(fallback);
}

std::optional<QString> inviteFailureText(std::exception_ptr error, const QString& fallback,
                                         const AppLocalizations& texts)
{
    try {
        // Rethrowing lets the catch clauses sort the failure by type. The pointer must not be
        // null, as std::rethrow_exception requires.
        std::rethrow_exception(error);
    } catch (const HttpError& httpError) {
        return inviteJoinErrorText(httpError, fallback, texts);
    } catch (...) {
        return errorMessageOfException(std::current_exception(), fallback);
    }
}

QString GroupInvitePreviewCache::keyOf(const QString& language, const QString& code)
{
    return language + QLatin1Char(':') + code;
}

std::optional<GroupInvitePreview> GroupInvitePreviewCache::fresh(const QString& key)
{
    const auto found = cacheEntries().constFind(key);
    if (found == cacheEntries().constEnd())
        return std::nullopt;
    // An entry stored at 10 s is returned at 39 s but counts as a miss at exactly 40 s, since an
    // age of 30 s is already too old.
    if (appClock().now() - found->fetchedAt >= std::chrono::microseconds(kFreshFor))
        return std::nullopt;
    return found->preview;
}

void GroupInvitePreviewCache::store(const QString& key, const GroupInvitePreview& preview)
{
    cacheEntries().insert(key, CacheEntry{appClock().now(), preview});
}

void GroupInvitePreviewCache::clear()
{
    cacheEntries().clear();
}

}  // namespace quillo

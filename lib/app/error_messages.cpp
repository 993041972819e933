/*
 * Chooses the text shown for a failure. errorMessageOfException() converts the exception to an
 * ApiError and hands it to errorMessageOf(), which tries its sources in a fixed order and returns
 * the first one with text. One of those sources is errorCodeMessage(), a lookup in a constant
 * table of Chinese and English texts. No state is kept between calls.
 */
#include "lib/app/error_messages.h"

#include "lib/app/app_localizations.h"

namespace quillo {
namespace {

// One text pair with the codes that lead to it.
struct CodeText {
    // Up to two codes for the same text; an unused second place is null and the lookup skips it.
    const char* codes[2];
    const char* zh;
    const char* en;
};

// The texts of the codes the server or the transport may name, in lookup order.
const CodeText kCodeTexts[] = {
    {{"NETWORK_ERROR", nullptr},
     "网络连接异常，请检查网络后重试。",
     "Network connection failed. Check your connection and try again."},
    {{"CONNECTION_TIMEOUT", "REQUEST_TIMEOUT"},
     "请求超时，请检查网络后重试。",
     "The request timed out. Check your network and try again."},
    {{"SECURE_CONNECTION_ERROR", "TLS_ERROR"},
     "安全连接失败，请稍后重试。",
     "A secure connection could not be established. Please try again."},
    {{"REQUEST_CANCELLED", nullptr}, "请求已取消，请重试。", "The request was cancelled. Please try again."},
    {{"SERVICE_UNAVAILABLE", nullptr},
     "服务暂时不可用，请稍后重试。",
     "The service is temporarily unavailable. Please try again later."},
    {{"INTERNAL_SERVER_ERROR", nullptr},
     "服务器处理失败，请稍后重试。",
     "The server could not process the request. Please try again later."},
    {{"TOO_MANY_REQUESTS", "RATE_LIMITED"},
     "操作过于频繁，请稍后重试。",
     "Too many requests. Please wait and try again."},
    {{"MEETING_RUNNING", nullptr}, "会议已在进行中。", "A meeting is already in progress."},
    {{"MEETING_FULL", nullptr},
     "会议人数已满，无法继续加入。",
     "The meeting is full and cannot accept more participants."},
    {{"MEETING_ENDED", nullptr}, "会议已结束。", "This meeting has ended."},
    {{"MEETING_REMOVED", nullptr}, "你已被移出会议。", "You were removed from this meeting."},
    {{"ANOTHER_MEETING_ACTIVE", nullptr},
     "请先退出当前会议，再加入其他会议。",
     "Leave the current meeting before joining another meeting."},
    {{"MEETING_JOIN_IN_PROGRESS", nullptr},
     "正在加入会议，请稍候。",
     "Joining the meeting is already in progress. Please wait."},
    {{"CALL_RUNNING", nullptr}, "当前已有通话进行中。", "Another call is already in progress."},
    {{"CALL_FULL", nullptr}, "通话人数已满，无法继续加入。", "The call is full and cannot accept more participants."},
    {{"GROUP_LOCKED", nullptr},
     "该群已被锁定，暂时无法执行此操作。",
     "This group is locked. You cannot perform this action right now."},
};

}  // namespace

// The table is searched from the top and the first match wins. For example " rate_limited " is
// trimmed and upper-cased to "RATE_LIMITED", which matches the second code of the
// TOO_MANY_REQUESTS entry and gives that entry's text.
std::optional<QString> errorCodeMessage(const std::optional<QString>& code)
{
    const auto trimmed = nonEmptyTrimmed(code);
    if (!trimmed)
        return std::nullopt;
    // The comparison below is case-sensitive and the table is in capitals, so a new entry must be
    // in capitals too or it is never found.
    const QString key = trimmed->toUpper();
    const AppLocalizations texts = currentAppTexts();
    for (const CodeText& entry : kCodeTexts) {
        for (const char* candidate : entry.codes) {
            if (candidate && key == QLatin1String(candidate))
                return texts.pick(entry.zh, entry.en);
        }
    }
    return std::nullopt;
}

std::optional<QString> errorMessageOf(const std::optional<ApiError>& error, const std::optional<QString>& fallback,
                                      const ErrorMessageOptions& options)
{
    // Checked ahead of messagePresented(), so an override is shown even after a dialog.
    if (auto text = nonEmptyTrimmed(options.override))
        return text;
    // Stops here although a fallback may be given: falling through would show the same failure
    // twice. Callers must therefore take an empty result as "show nothing", not as a cue for a
    // text of their own.
    if (error && error->messagePresented())
        return std::nullopt;
    if (error) {
        // The server's message goes before the table, as it can be more specific. An error with no
        // message and the code CALL_FULL gets the table's text, even when a fallback is passed.
        if (auto text = nonEmptyTrimmed(error->message()))
            return text;
        if (auto text = errorCodeMessage(error->code()))
            return text;
    }
    // Reached without an error, and also with one that has neither a message nor a code in the
    // table.
    if (auto text = nonEmptyTrimmed(fallback))
        return text;
    return nonEmptyTrimmed(options.genericFallback);
}

std::optional<QString> errorMessageOfException(std::exception_ptr error, const std::optional<QString>& fallback,
                                               const ErrorMessageOptions& options)
{
    return errorMessageOf(toApiError(error), fallback, options);
}

}  // namespace quillo

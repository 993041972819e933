/*
 * Forwards a message to each distinct chat id in turn, collecting successes by picker section, and
 * then words the outcome as a toast; a failed target does not stop the ones after it.
 */
#include "lib/chat/chat_forwarding.h"

#include "lib/app/error_messages.h"

#include <QSet>

namespace quillo {

QCoro::Task<ForwardResult> forwardToTargets(std::function<QCoro::Task<bool>(QString)> forwardOne, QStringList directIds,
                                            QStringList groupIds)
{
    ForwardResult result;
    QSet<QString> seen;
    const QSet<QString> direct(directIds.begin(), directIds.end());
    QStringList targets;
    for (const QString& id : directIds + groupIds) {
        if (id.isEmpty() || seen.contains(id))
            continue;
        seen.insert(id);
        targets.append(id);
    }
    // Counted after empty and repeated ids are dropped, so allSucceeded compares the successes
    // with the forwards really attempted.
    result.targetCount = static_cast<int>(targets.size());
    for (const QString& id : targets) {
        auto forwarding = forwardOne(id);
        const bool ok = co_await std::move(forwarding);
        if (!ok)
            continue;
        // A chat chosen in both sections counts as direct: direct a, b and group b, c give three
        // targets, and b goes to directSucceeded only.
        if (direct.contains(id))
            result.directSucceeded.append(id);
        else
            result.groupSucceeded.append(id);
    }
    co_return result;
}

std::optional<QString> forwardResultToast(const ForwardResult& result, const std::optional<ApiError>& lastError,
                                          bool groupChat, const AppLocalizations& texts)
{
    if (result.allSucceeded())
        return texts.pick("消息已转发", "Message forwarded");
    const QString generic = texts.pick("出错了，请重试。", "Something went wrong. Please try again.");
    if (groupChat && lastError && lastError->messagePresented())
        return generic;
    return errorMessageOf(lastError, generic);
}

}  // namespace quillo

#pragma once

#include "lib/app/app_localizations.h"
#include "lib/transport/http/api_error.h"

#include <QString>
#include <QStringList>
#include <qcorotask.h>

#include <functional>
#include <optional>

namespace quillo {

// What a forward to the picker's chosen chats achieved, by picker section.
struct ForwardResult {
    QStringList directSucceeded;
    QStringList groupSucceeded;
    int targetCount = 0;

    bool anySucceeded() const { return !directSucceeded.isEmpty() || !groupSucceeded.isEmpty(); }
    bool allSucceeded() const { return directSucceeded.size() + groupSucceeded.size() == targetCount; }
};

// Forwards to the direct section's chats, then the group section's, each
// chat once, one request at a time; `forwardOne` is the chat view model's
// forward of the message to one conversation.
QCoro::Task<ForwardResult> forwardToTargets(std::function<QCoro::Task<bool>(QString)> forwardOne, QStringList directIds,
                                            QStringList groupIds);

// The toast after a forward: "Message forwarded" when every target took
// it, else the text of the last error. When the transport already showed
// that error, the direct chat shows nothing and the group chat the generic
// text.
std::optional<QString> forwardResultToast(const ForwardResult& result, const std::optional<ApiError>& lastError,
                                          bool groupChat, const AppLocalizations& texts);

}  // namespace quillo

#include "lib/calls/incoming_call_handler.h"

#include "lib/transport/socket/socket_service.h"
#include "lib/transport/stores/secure_store.h"

namespace quillo {

IncomingCallHandler::IncomingCallHandler(std::shared_ptr<ApiBaseUrlSource> endpoint, std::shared_ptr<SecureStore> store,
                                         std::shared_ptr<SocketService> socket)
    : endpoint_(std::move(endpoint)), store_(std::move(store)), socket_(std::move(socket))
{
}

QCoro::Task<void> IncomingCallHandler::start()
{
    if (started_)
        co_return;
    started_ = true;
    // Held for the whole start: the handler may be reset meanwhile, never destroyed.
    const auto endpoint = endpoint_;
    const auto store = store_;
    const auto socket = socket_;
    const QString key = QString::fromLatin1(session_key::kAccessToken);
    const std::optional<QString> token = co_await store->read(key);
    if (!token || token->trimmed().isEmpty())
        co_return;
    const QString url = co_await endpoint->apiBaseUrl();
    const QString accessToken = *token;
    co_await socket->connect(accessToken, url);
}

QCoro::Task<void> IncomingCallHandler::reset()
{
    started_ = false;
    handled_.clear();
    co_return;
}

void IncomingCallHandler::answer(const QString& callId)
{
    if (!callId.trimmed().isEmpty())
        handled_.insert(callId.trimmed());
}

QCoro::Task<bool> IncomingCallHandler::reopenIncoming(QString callId)
{
    (void)callId;
    co_return false;
}

}  // namespace quillo

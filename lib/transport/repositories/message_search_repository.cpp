#include "lib/transport/repositories/message_search_repository.h"

#include "lib/transport/api/api_client.h"

namespace quillo {

MessageSearchRepository::MessageSearchRepository(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

QCoro::Task<MessageSearchResult> MessageSearchRepository::searchMessages(QString conversationId, QString query,
                                                                         std::optional<QString> before)
{
    auto call = api_->searchMessages(query, conversationId, before);
    const MessageSearchPageDto page = co_await std::move(call);
    MessageSearchResult result;
    result.nextCursor = page.nextCursor;
    result.hits.reserve(page.items.size());
    for (const MessageSearchItemDto& item : page.items)
        result.hits.append(messageSearchHitFromDto(item));
    co_return result;
}

}  // namespace quillo

#pragma once

#include "lib/models/pages.h"

#include <QList>
#include <QString>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace quillo {

class ApiClient;

struct MessageSearchResult {
    QList<MessageSearchHit> hits;       // in the answer's order
    std::optional<QString> nextCursor;  // none on the last page
};

// The message search inside one conversation, in pages of 20.
class MessageSearchRepository {
public:
    explicit MessageSearchRepository(std::shared_ptr<ApiClient> api);

    QCoro::Task<MessageSearchResult> searchMessages(QString conversationId, QString query,
                                                    std::optional<QString> before = std::nullopt);

private:
    std::shared_ptr<ApiClient> api_;
};

}  // namespace quillo

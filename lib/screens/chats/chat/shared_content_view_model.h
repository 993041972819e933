#pragma once

#include "lib/app/view_model/view_model_base.h"
#include "lib/models/chat_message.h"
#include "lib/transport/api/chat_records.h"
#include "lib/transport/http/api_error.h"

#include <QList>
#include <QString>
#include <qcorotask.h>

#include <array>
#include <memory>
#include <optional>

namespace quillo {

class AttachmentDownloadService;
class ChatRepository;
class ConversationRepository;

// The paging state of one kind of shared content; replaced on every change.
struct SharedTabState {
    QList<ChatMessage> items;  // in the server's order
    bool loading = false;      // a first page or a refresh runs
    bool loadingMore = false;  // a next page runs
    std::optional<QString> nextCursor;
    bool loaded = false;  // a first page finished, well or not

    bool hasMore() const { return nextCursor && !nextCursor->isEmpty(); }

    // Fields left unset keep their value; clearNextCursor drops the cursor.
    struct Changes {
        std::optional<QList<ChatMessage>> items{};
        std::optional<bool> loading{};
        std::optional<bool> loadingMore{};
        std::optional<QString> nextCursor{};
        std::optional<bool> loaded{};
        bool clearNextCursor = false;
    };
    SharedTabState copyWith(const Changes& changes) const;
};

// The state of a conversation's media, files and links browser: one paged
// list per kind, the counts read at opening and the one save to the device
// that may run. A refresh and a next page of the same kind may overlap: each
// refresh starts a new generation of its kind, and a next page that started
// in an older generation is dropped (only its loadingMore is cleared), so the
// later refresh wins. Log tag "[SharedContentViewModel]".
class SharedContentViewModel : public ViewModelBase, public std::enable_shared_from_this<SharedContentViewModel> {
    Q_OBJECT
public:
    SharedContentViewModel(QString conversationId, std::shared_ptr<ChatRepository> chats,
                           std::shared_ptr<ConversationRepository> conversations,
                           std::shared_ptr<AttachmentDownloadService> downloads);
    ~SharedContentViewModel() override;

    const QString& conversationId() const { return conversationId_; }
    const SharedTabState& tabStateOf(SharedKind kind) const;
    const SharedCounts& counts() const { return counts_; }
    const std::optional<QString>& savingMessageId() const { return savingMessageId_; }
    const std::optional<ApiError>& lastError() const { return lastError_; }

    // The first page of the kind, or a fresh one with refresh; nothing while
    // the kind loads, nor once it is loaded without refresh. Never throws.
    QCoro::Task<void> load(SharedKind kind, bool refresh = false);
    // The next page; nothing while one runs or when no page is left.
    QCoro::Task<void> loadMore(SharedKind kind);
    // Failures keep the counts as they were.
    QCoro::Task<void> loadCounts();
    // A copy of the message's file in Downloads: its path, or none (see
    // lastError). None at once without an attachment id or while a save runs.
    QCoro::Task<std::optional<QString>> saveToDevice(ChatMessage message);

    void dispose() override;

private:
    SharedTabState& stateOf(SharedKind kind) { return tabs_[static_cast<int>(kind)]; }

    QString conversationId_;
    std::shared_ptr<ChatRepository> chats_;
    std::shared_ptr<ConversationRepository> conversations_;
    std::shared_ptr<AttachmentDownloadService> downloads_;
    SharedCounts counts_;
    std::array<SharedTabState, 4> tabs_;
    std::array<quint64, 4> generations_{};
    std::array<quint64, 4> moreRuns_{};
    std::optional<QString> savingMessageId_;
    std::optional<ApiError> lastError_;
};

}  // namespace quillo

#pragma once

#include "lib/models/attachment_upload_job.h"
#include "lib/models/chat_message.h"

#include <QList>

#include <functional>

namespace quillo {

// The rules that keep one chat's list of messages, filled from overlapping
// sources (history pages, own sends, their realtime echoes, uploads), free of
// duplicates and in the server's order. They keep no state; lists are values
// whose elements share their data, so copies are cheap and a list that does
// not change is handed back without a copy.

// Appends the batch's messages whose id is not listed yet and whose
// (sender id, client id) pair is not listed yet, then orders the list.
// Takes the list by value: a caller that moves its list in avoids a copy.
QList<ChatMessage> mergeMessagesWithoutDuplicates(QList<ChatMessage> current, const QList<ChatMessage>& batch);

// Puts the messages the server numbered into number order, keeps local
// messages without a number where their time places them, and keeps the
// user's own media that is still sending at the bottom. A list already in
// order is left untouched (not even detached).
void orderMessagesBySeq(QList<ChatMessage>& messages);

// Follows a list from its first message and tells whether it is already in
// the order orderMessagesBySeq gives, so that a caller walking the list for
// another reason learns it without a second pass.
class SeqOrderScan {
public:
    void add(const ChatMessage::ListKeys& keys);
    bool inOrder() const { return inOrder_; }

private:
    qint64 lastSeq_ = 0;
    bool passedPendingMedia_ = false;
    bool inOrder_ = true;
};

using UploadFailedCallback = std::function<void(const std::exception_ptr& error)>;

// Brings the messages of attachment uploads in line with their jobs' state.
// Returns the given list itself when nothing changed.
QList<ChatMessage> reconcileUploadJobs(const QString& conversationId, const QList<ChatMessage>& messages,
                                       const UploadFailedCallback& onUploadFailed, bool addMissingVideos,
                                       const QList<AttachmentUploadSnapshot>& jobs, const QString& ownUserId);

}  // namespace quillo

#include "lib/chat/message_window.h"

namespace quillo {

MessageWindow& MessageWindow::operator=(QList<ChatMessage> messages)
{
    list_ = std::move(messages);
    revision_.changed();
    return *this;
}

void MessageWindow::clear()
{
    list_.clear();
    revision_.changed();
}

const MessageKeyFilter* MessageWindow::keys()
{
    const bool caughtUp = revision().onlyGrewSince(keysSeen_) && keys_.count() <= list_.size();
    // A filter filled far past its size errs too often: it is sized anew.
    if (!caughtUp || list_.size() > 2 * keys_.capacity()) {
        // Building it costs more than one walk of the list, so the first
        // arrival after another change walks; the next one builds it. A
        // window changed between every two arrivals then costs what it
        // always did.
        if (!revision().onlyGrewSince(walkedAt_)) {
            walkedAt_ = revision();
            return nullptr;
        }
        keys_.reset(list_.size() + list_.size() / 2);
        ++filterBuilds_;
    }
    keys_.addFrom(list_, keys_.count());
    keysSeen_ = revision();
    return &keys_;
}

void MessageWindow::mergeIncoming(const QString& conversationId, const QJsonObject& payload, const QString& myUserId,
                                  const QDateTime& now)
{
    const MessageKeyFilter* filter = keys();
    IncomingMerge merged = mergeIncomingMessageInto(conversationId, std::move(list_), payload, myUserId, now, filter);
    list_ = std::move(merged.messages);
    switch (merged.change) {
    case IncomingMerge::Change::None: break;
    case IncomingMerge::Change::Appended: revision_.grew(); break;
    case IncomingMerge::Change::Other: revision_.changed(); break;
    }
}

void MessageWindow::appendPreview(const QString& conversationId, const QJsonObject& payload, const QString& myUserId,
                                  const QDateTime& now)
{
    // The early copy is appended or nothing happens.
    const qsizetype before = list_.size();
    list_ = appendIncomingPreview(conversationId, std::move(list_), payload, myUserId, now);
    if (list_.size() != before)
        revision_.grew();
}

}  // namespace quillo

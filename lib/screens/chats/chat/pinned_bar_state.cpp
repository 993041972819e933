/*
 * Chooses the text of the pinned bar and steps through the pinned messages. setMessages() keeps
 * position_ inside the list, and current(), title() and tap() all read that one place.
 */
#include "lib/screens/chats/chat/pinned_bar_state.h"

namespace quillo {

QString pinnedSnippet(const ChatMessage& message, const AppLocalizations& texts)
{
    const QString text = message->content.trimmed();
    if (!text.isEmpty())
        return text;
    const QString& type = message->type;
    if (type == QLatin1String("IMAGE"))
        return texts.pick("图片", "Photo");
    if (type == QLatin1String("FILE"))
        return texts.pick("文件", "File");
    if (type == QLatin1String("STICKER"))
        return texts.pick("贴纸", "Sticker");
    if (type == QLatin1String("GIF"))
        return QStringLiteral("GIF");
    return texts.pick("置顶消息", "Pinned messages");
}

void PinnedBarState::setMessages(const QList<ChatMessage>& messages)
{
    bool same = messages.size() == messages_.size();
    for (qsizetype i = 0; same && i < messages.size(); ++i)
        same = messages.at(i)->id == messages_.at(i)->id;
    // Only ids are compared, so an edited message keeps the place while its new content is still
    // stored below. Going from ids 1, 2, 3 to 1, 2, 4 returns to the first.
    if (!same || position_ >= messages.size())
        position_ = 0;
    messages_ = messages;
}

std::optional<ChatMessage> PinnedBarState::current() const
{
    if (messages_.isEmpty())
        return std::nullopt;
    return messages_.at(position_ % messages_.size());
}

QString PinnedBarState::title(const AppLocalizations& texts) const
{
    const QString base = texts.pick("置顶消息", "Pinned messages");
    const qsizetype n = messages_.size();
    if (n <= 1)
        return base;
    return QStringLiteral("%1 (%2/%3)").arg(base).arg(position_ % n + 1).arg(n);
}

std::optional<ChatMessage> PinnedBarState::tap()
{
    const std::optional<ChatMessage> shown = current();
    // Wraps round: with three messages, position 2 is followed by 0, and title() goes from (3/3)
    // to (1/3).
    if (messages_.size() >= 2)
        position_ = static_cast<int>((position_ + 1) % messages_.size());
    return shown;
}

}  // namespace quillo

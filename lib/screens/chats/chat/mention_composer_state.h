#pragma once

#include "lib/models/chat_message.h"
#include "lib/models/user_summary.h"
#include "lib/screens/chats/chat/mention_text_controller.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <optional>

namespace quillo {

// The group composer's mentions: the spans of its text and the "@" word at
// the caret, kept in step with every edit of the controller. One per group
// chat screen, living as long as the screen.
class MentionComposerState : public QObject {
    Q_OBJECT
public:
    explicit MentionComposerState(MentionTextController* controller, QObject* parent = nullptr);

    MentionTextController* controller() const { return controller_; }
    // In the order they were added, not by position.
    const QList<MentionSpan>& spans() const { return spans_; }
    // The query stored at the last change.
    const std::optional<MentionQuery>& storedQuery() const { return query_; }

    // The ids a send carries: trimmed, once each, at most the first 50.
    QStringList mentionedUserIds() const;
    bool mentionsAll() const;
    // The member is already mentioned or the limit is not reached.
    bool canMention(const QString& userId) const;
    // Computed afresh from the controller's value.
    std::optional<MentionQuery> activeQuery() const;

    // Replaces the whole "@" word at the caret with the label and a blank and
    // adds its span. False, changing nothing, without a word or with a label
    // that is not "@" and at least one more character.
    bool insertMention(const QString& label, bool everyone = false,
                       const std::optional<QString>& userId = std::nullopt);
    bool mentionMember(const QString& label, const QString& userId);
    bool insertEveryone(const QString& label);

    // Writes a value into the controller without treating it as an edit.
    void applyValue(const ComposerValue& value);

    MentionSnapshot snapshot() const;
    // The snapshot's spans that still fit the controller's text.
    void restoreSnapshot(const MentionSnapshot& snapshot);
    // Puts a message into the composer for editing, with the spans its text
    // rules find for the given members.
    void loadFromMessage(const ChatMessage& message, const QList<UserSummary>& members);

    // The controller's change handler (also called by the controller signal).
    void onComposerChanged();

signals:
    void changed();

private:
    void store(const QList<MentionSpan>& spans, const std::optional<MentionQuery>& query, bool forceNotify);

    QPointer<MentionTextController> controller_;
    ComposerValue last_;
    QList<MentionSpan> spans_;
    std::optional<MentionQuery> query_;
    bool applying_ = false;
};

}  // namespace quillo

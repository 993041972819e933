/*
 * Keeps a list of mention spans and the "@" word at the caret in step with a composer controller.
 * Typed edits arrive in onComposerChanged(), which shifts the spans by comparing the previous text
 * with the new one; inserted mentions and loaded messages write the controller through
 * applyValue() and work out their spans themselves. Both ways end in store(), which emits
 * changed(). last_ must be the value the spans belong to, since the next edit is compared with it.
 */
#include "lib/screens/chats/chat/mention_composer_state.h"

#include "lib/messages/message_text_spans.h"
#include "lib/models/json_reader.h"

#include <QHash>
#include <QSet>

namespace quillo {

MentionComposerState::MentionComposerState(MentionTextController* controller, QObject* parent)
    : QObject(parent), controller_(controller)
{
    if (controller_) {
        // The text already present becomes the base for the first comparison; the span list starts
        // empty whatever that text holds.
        last_ = controller_->value();
        query_ = mentionTokenBefore(last_.text, caretOffset(last_));
        connect(controller_, &ComposerTextController::valueChanged, this, &MentionComposerState::onComposerChanged);
    }
}

QStringList MentionComposerState::mentionedUserIds() const
{
    return mentionUserIdsOf(spans_);
}

bool MentionComposerState::mentionsAll() const
{
    return mentionsAllOf(spans_);
}

bool MentionComposerState::canMention(const QString& userId) const
{
    const QString id = userId.trimmed();
    if (id.isEmpty())
        return false;
    const QStringList ids = mentionedUserIds();
    // A member already mentioned passes even at the limit, because another span for the same id
    // adds nothing to the ids sent.
    return ids.contains(id) || ids.size() < kMaxMentionedMembers;
}

std::optional<MentionQuery> MentionComposerState::activeQuery() const
{
    if (!controller_)
        return std::nullopt;
    const ComposerValue& value = controller_->value();
    return mentionTokenBefore(value.text, caretOffset(value));
}

bool MentionComposerState::insertMention(const QString& label, bool everyone, const std::optional<QString>& userId)
{
    // Taken from the controller now, not from query_, since its positions index the text read
    // below.
    const std::optional<MentionQuery> query = activeQuery();
    if (!query)
        return false;
    const QString trimmed = label.trimmed();
    if (!trimmed.startsWith(u'@') || trimmed.size() < 2)
        return false;
    const QString oldText = controller_->text();
    const QString inserted = trimmed + QLatin1Char(' ');
    QString newText = oldText;
    newText.replace(query->start, query->end - query->start, inserted);
    // With "hi @an", a word from 3 to 6 and the label "@Anna", the text becomes "hi @Anna ", the
    // caret 9 and the new span 3 to 8; the blank stays outside the span.
    const int caret = query->start + int(inserted.size());

    // The older spans are moved to the new text before the new one joins them; their positions
    // still refer to the old text.
    QList<MentionSpan> spans = rebaseMentionSpans(oldText, newText, spans_);
    MentionSpan added;
    added.start = query->start;
    added.end = query->start + trimmed.size();
    added.userId = userId;
    added.all = everyone;
    spans.append(added);
    spans = buildMentionSpans(newText, spans);

    // The text is written before store() so that listeners of changed() find text and spans that
    // match.
    applyValue(ComposerValue::withCaret(newText, caret));
    store(spans, mentionTokenBefore(newText, caret), true);
    return true;
}

bool MentionComposerState::mentionMember(const QString& label, const QString& userId)
{
    const QString id = userId.trimmed();
    // The limit is checked here, not in insertMention(); insertEveryone() needs no check as it
    // adds no id.
    if (!canMention(id))
        return false;
    return insertMention(label, false, id);
}

bool MentionComposerState::insertEveryone(const QString& label)
{
    return insertMention(label, true, std::nullopt);
}

void MentionComposerState::applyValue(const ComposerValue& value)
{
    // The controller signals during setValue(); the flag makes onComposerChanged() skip that
    // signal, which would otherwise shift the old spans a second time.
    applying_ = true;
    if (controller_)
        controller_->setValue(value);
    applying_ = false;
    last_ = value;
}

MentionSnapshot MentionComposerState::snapshot() const
{
    return MentionSnapshot{spans_};
}

void MentionComposerState::restoreSnapshot(const MentionSnapshot& snapshot)
{
    if (!controller_)
        return;
    const ComposerValue& value = controller_->value();
    // Only spans are restored. The controller must already hold the text they belong to, as they
    // are matched against it.
    store(buildMentionSpans(value.text, snapshot.spans), mentionTokenBefore(value.text, caretOffset(value)), true);
}

void MentionComposerState::loadFromMessage(const ChatMessage& message, const QList<UserSummary>& members)
{
    QHash<QString, QStringList> memberNames;
    QHash<QString, QString> matchNames;
    QSet<QString> seen;
    for (const UserSummary& member : members) {
        const QString id = member->id.trimmed();
        // The first record of an id wins; later duplicates and blank ids are skipped.
        if (id.isEmpty() || seen.contains(id))
            continue;
        seen.insert(id);
        const QString nickname = member->nickname.value_or(QString()).trimmed();
        const QString display = member->displayName.trimmed();
        // One name per member for matching: the nickname, else the display name. A member with
        // neither gets no entry in matchNames.
        QString matchName = nickname;
        if (matchName.isEmpty())
            matchName = display;
        if (!matchName.isEmpty())
            matchNames.insert(id, matchName);
        QStringList names;
        const QStringList candidates{userDisplayName(member), userProfileName(member), matchName, nickname};
        for (const QString& candidate : candidates) {
            const QString name = candidate.trimmed();
            if (!name.isEmpty() && !names.contains(name))
                names.append(name);
        }
        memberNames.insert(id, names);
    }
    const QString& text = message->content;
    const QList<MentionSpan> found =
        buildMessageTextSpans(memberNames, matchNames, message->mentionedUserIds(), message->mentionsAll, text);
    const int caret = int(text.size());
    applyValue(ComposerValue::withCaret(text, caret));
    store(buildMentionSpans(text, found), mentionTokenBefore(text, caret), true);
}

void MentionComposerState::onComposerChanged()
{
    if (applying_ || !controller_)
        return;
    const ComposerValue value = controller_->value();
    QList<MentionSpan> spans = spans_;
    // A mere caret move keeps the spans' positions and can change only the query.
    if (value.text != last_.text)
        spans = rebaseMentionSpans(last_.text, value.text, spans_);
    spans = buildMentionSpans(value.text, spans);
    // Updated before store(), because a listener of changed() may edit the controller and so enter
    // this handler again.
    last_ = value;
    store(spans, mentionTokenBefore(value.text, caretOffset(value)), false);
}

void MentionComposerState::store(const QList<MentionSpan>& spans, const std::optional<MentionQuery>& query,
                                 bool forceNotify)
{
    // Compared before the members are overwritten, so an edit that alters neither spans nor query
    // stays silent unless forced.
    const bool differs = mentionSpansDiffer(spans, spans_) || query != query_;
    spans_ = spans;
    query_ = query;
    if (forceNotify || differs)
        emit changed();
}

}  // namespace quillo

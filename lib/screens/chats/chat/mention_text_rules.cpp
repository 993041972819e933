/*
 * Finds the "@" word at the caret, carries mention spans across an edit and filters them against a
 * text, all without stored state. A word stops at whitespace or an end mark, but a mention may
 * begin only at the text's start or after whitespace. Rebasing just shifts or drops offsets, so
 * its result needs buildMentionSpans with the new text before it can be relied on.
 */
#include "lib/screens/chats/chat/mention_text_rules.h"

#include "lib/messages/message_text_spans.h"

#include <QSet>

#include <algorithm>

namespace quillo {

namespace {

bool endsWord(QChar c)
{
    return isWhitespaceCode(c) || isMentionEndMark(c);
}

}  // namespace

ComposerValue ComposerValue::withCaret(const QString& text, int caret)
{
    ComposerValue value;
    value.text = text;
    value.selectionBase = caret;
    value.selectionExtent = caret;
    return value;
}

bool isWhitespaceCode(QChar c)
{
    return isMessageWhitespace(c);
}

bool isMentionBoundaryBefore(const QString& text, int index)
{
    if (index == 0)
        return true;
    if (index < 0 || index > text.size())
        return false;
    return isWhitespaceCode(text.at(index - 1));
}

std::optional<MentionQuery> mentionTokenBefore(const QString& text, int caret)
{
    if (caret < 0 || caret > text.size())
        return std::nullopt;
    // Walks both ways from the caret, so the query is the whole word and not just the part typed
    // before it: "hi @bob" with the caret at 5 gives start 3, end 7, query "bob".
    int start = caret;
    while (start > 0 && !endsWord(text.at(start - 1)))
        --start;
    int end = caret;
    while (end < text.size() && !endsWord(text.at(end)))
        ++end;
    // The first two tests also keep at(start) in range when the caret stands at the end after a
    // space.
    if (start == end || start >= caret || text.at(start) != u'@' || !isMentionBoundaryBefore(text, start))
        return std::nullopt;
    return MentionQuery{start, end, text.mid(start + 1, end - start - 1)};
}

int caretOffset(const ComposerValue& value)
{
    if (value.selectionBase < 0 || value.selectionExtent < 0)
        return int(value.text.size());
    return value.selectionExtent;
}

QList<MentionSpan> buildMentionSpans(const QString& text, const QList<MentionSpan>& spans)
{
    QList<MentionSpan> kept;
    QSet<QString> ids;
    const qint64 length = text.size();
    for (const MentionSpan& span : spans) {
        // Must come first: the character lookups below rely on these bounds.
        if (span.start < 0 || span.end > length || span.start >= span.end)
            continue;
        if (span.start > 0 && !isWhitespaceCode(text.at(span.start - 1)))
            continue;
        if (span.end < length && !endsWord(text.at(span.end)))
            continue;
        if (text.at(span.start) != u'@')
            continue;
        if (!span.all) {
            const QString id = span.userId.value_or(QString()).trimmed();
            if (id.isEmpty())
                continue;
            // A repeated id takes no new place, so it is kept even at the limit, while a further
            // new id is dropped and the loop goes on.
            if (!ids.contains(id)) {
                if (ids.size() >= kMaxMentionedMembers)
                    continue;
                ids.insert(id);
            }
        }
        kept.append(span);
    }
    return kept;
}

QList<MentionSpan> rebaseMentionSpans(const QString& oldText, const QString& newText, const QList<MentionSpan>& spans)
{
    if (oldText == newText)
        return spans;
    const qint64 oldLength = oldText.size();
    const qint64 newLength = newText.size();
    const qint64 shorter = std::min(oldLength, newLength);
    qint64 prefix = 0;
    while (prefix < shorter && oldText.at(prefix) == newText.at(prefix))
        ++prefix;
    qint64 suffix = 0;
    // The suffix may not reach into the prefix, or repeated letters would count twice: "aa" to "a"
    // gives prefix 1, suffix 0.
    while (suffix < oldLength - prefix && suffix < newLength - prefix &&
           oldText.at(oldLength - 1 - suffix) == newText.at(newLength - 1 - suffix))
        ++suffix;
    const qint64 delta = newLength - oldLength;
    QList<MentionSpan> result;
    for (const MentionSpan& span : spans) {
        // Typing "oh " before "hi @bob" gives prefix 0, suffix 7 and delta 3, so a span 3 to 7
        // moves to 6 to 10.
        if (span.start >= oldLength - suffix) {
            MentionSpan moved = span;
            moved.start += delta;
            moved.end += delta;
            result.append(moved);
        } else if (span.end <= prefix) {
            result.append(span);
        }
    }
    return result;
}

QString mentionLabelFor(const UserSummary& user)
{
    const QString name = userProfileName(user).trimmed();
    // Avoids a label that is a lone "@".
    if (name.isEmpty())
        return QString();
    return QStringLiteral("@") + name;
}

bool mentionSpansDiffer(const QList<MentionSpan>& a, const QList<MentionSpan>& b)
{
    return a != b;
}

}  // namespace quillo

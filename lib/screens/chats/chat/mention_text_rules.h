#pragma once

#include "lib/models/chat_session_records.h"
#include "lib/models/user_summary.h"

#include <QList>
#include <QString>

#include <optional>

namespace quillo {

// The group composer's mention rules. Every offset is a UTF-16 index into the
// composer text; an end is exclusive.

// The most distinct members one composer text may mention; the everyone
// mention does not count.
inline constexpr int kMaxMentionedMembers = 50;

// The "@" word that holds the caret: start is the "@", end the end of the
// word, query the characters between them (may be empty).
struct MentionQuery {
    int start = 0;
    int end = 0;
    QString query;
    bool operator==(const MentionQuery&) const = default;
};

// The mentions of an unsent text, kept while another message is edited.
struct MentionSnapshot {
    QList<MentionSpan> spans;
};

// What a composer holds: its text, the selection (both ends -1 when there is
// none) and the range an input method is still composing (-1 when none).
struct ComposerValue {
    QString text;
    int selectionBase = -1;
    int selectionExtent = -1;
    int composingStart = -1;
    int composingEnd = -1;

    bool operator==(const ComposerValue&) const = default;
    // A collapsed caret at `caret`, nothing composing.
    static ComposerValue withCaret(const QString& text, int caret);
};

// Tab to carriage return and space, and above U+007F the Unicode blanks.
bool isWhitespaceCode(QChar c);
// At the start of the text or right after whitespace; punctuation is no
// boundary.
bool isMentionBoundaryBefore(const QString& text, int index);
// The "@" word around the caret, when the caret is after its "@" and the "@"
// stands at a boundary.
std::optional<MentionQuery> mentionTokenBefore(const QString& text, int caret);
// The text length without a selection, else the end where the caret is drawn
// (the selection's extent).
int caretOffset(const ComposerValue& value);
// The spans, in their order, that still fit the text: inside it, starting
// with "@" at a boundary, ending at whitespace, punctuation or the end, with
// a user id (or everyone), and within the member limit. The kept spans are
// the given records.
QList<MentionSpan> buildMentionSpans(const QString& text, const QList<MentionSpan>& spans);
// Carries spans across one edit: those in the unchanged head stay, those in
// the unchanged tail move with it, those touching the edit are dropped. Not
// checked against the new text.
QList<MentionSpan> rebaseMentionSpans(const QString& oldText, const QString& newText, const QList<MentionSpan>& spans);
// "@" and the user's own name trimmed; empty when that name is empty.
QString mentionLabelFor(const UserSummary& user);

// Whether two span lists differ in count or at some position.
bool mentionSpansDiffer(const QList<MentionSpan>& a, const QList<MentionSpan>& b);

}  // namespace quillo

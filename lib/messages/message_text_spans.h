#pragma once

#include "lib/models/chat_session_records.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillo {

// The marks inside a shown message's text: links, @-tokens and the mention
// spans of the mentioned members. Every position is a UTF-16 offset into the
// content, end exclusive.

// Tab, line feed, vertical tab, form feed, carriage return and space; above
// U+007F also U+0085, U+00A0, U+1680, U+2000-U+200A, U+2028, U+2029, U+202F,
// U+205F and U+3000.
bool isMessageWhitespace(QChar c);
// The 33 marks that end a mention token (ASCII and full-width punctuation).
bool isMentionEndMark(QChar c);

struct LinkRange {
    int start = 0;
    int end = 0;
    QString target;  // what a tap opens: www addresses get "https://"
    bool operator==(const LinkRange&) const = default;
};
// http(s):// or www. followed by anything but whitespace, < > " and control
// characters, less the trailing punctuation; in text order.
QList<LinkRange> findLinkRanges(const QString& content);

struct MentionToken {
    int start = 0;  // the "@"
    int end = 0;
    QString text;  // with the "@"
    bool operator==(const MentionToken&) const = default;
};
// Every "@" at the start or after whitespace, up to whitespace or an end mark.
QList<MentionToken> findMentionTokens(const QString& content);

// The mention spans of a shown message: members' names first (longest at a
// place wins), then everyone words when the message mentions all, then the
// ids no name matched, handed to the remaining tokens in text order. Ordered
// by start; none overlap; none inside a link.
QList<MentionSpan> buildMessageTextSpans(const QHash<QString, QStringList>& memberNames,
                                         const QHash<QString, QString>& extraNames, const QStringList& mentionedUserIds,
                                         bool mentionsAll, const QString& content);

// One stretch of a shown text with what it is drawn as.
struct MessageTextPiece {
    int start = 0;
    int end = 0;
    std::optional<QString> linkTarget;  // inside a link
    bool mention = false;               // inside a used mention (never with a link)
    bool hit = false;                   // inside a search hit
    bool operator==(const MessageTextPiece&) const = default;
};
// The hits of a search query: case-insensitive, never overlapping.
QList<QPair<int, int>> findSearchHits(const QString& content, const QString& query);
// The pieces between every cut point of links, used spans and hits. Spans
// outside the content or over a link are left out.
QList<MessageTextPiece> messageTextPieces(const QString& content, const QList<MentionSpan>& spans,
                                          const QString& highlightQuery);

}  // namespace quillo

/*
 * Marks up the text of a shown message in two steps. buildMessageTextSpans works out which
 * stretches mention whom, by matching member names against the text and handing leftover ids to
 * leftover @-tokens. messageTextPieces then cuts the text at the borders of links, mentions and
 * search hits, so that a piece has one look throughout. Both steps find the links afresh with
 * findLinkRanges and drop mentions that overlap one, so a link wins over a mention. Results depend
 * on the arguments alone.
 */
#include "lib/messages/message_text_spans.h"

#include "lib/models/json_reader.h"

#include <QRegularExpression>

#include <algorithm>

namespace quillo {

namespace {

bool isTrailingLinkMark(QChar c)
{
    static const QString marks = QStringLiteral(".,!?;:)}]\u3002\uff0c\u3001\uff01\uff1f\uff1b\uff1a\uff09\u300b");
    return marks.contains(c);
}

bool isBareLinkPrefix(const QString& text)
{
    const QString lowered = text.toLower();
    return lowered == QLatin1String("www") || lowered == QLatin1String("www.") || lowered == QLatin1String("http://") ||
           lowered == QLatin1String("https://");
}

bool isEveryoneWord(const QString& tokenText)
{
    // Drops the first character, taken to be the "@", so the argument must be a whole token.
    const QString word = tokenText.mid(1).toLower();
    return word == QLatin1String("all") || word == QStringLiteral("所有人");
}

bool overlaps(int start, int end, int otherStart, int otherEnd)
{
    // Ends are exclusive, so ranges that merely touch don't overlap: 0–5 and 5–9 are apart.
    return start < otherEnd && otherStart < end;
}

bool overlapsAnyLink(int start, int end, const QList<LinkRange>& links)
{
    return std::any_of(links.begin(), links.end(),
                       [&](const LinkRange& link) { return overlaps(start, end, link.start, link.end); });
}

bool overlapsAnySpan(int start, int end, const QList<MentionSpan>& spans)
{
    return std::any_of(spans.begin(), spans.end(), [&](const MentionSpan& span) {
        return overlaps(start, end, static_cast<int>(span.start), static_cast<int>(span.end));
    });
}

// One place where a mentioned member's name fits. idIndex is the position in the id list and also
// settles ties between members.
struct Candidate {
    int start = 0;
    int end = 0;
    int idIndex = 0;
};

}  // namespace

bool isMessageWhitespace(QChar c)
{
    const char16_t u = c.unicode();
    if (u == u'\t' || u == u'\n' || u == u'\v' || u == u'\f' || u == u'\r' || u == u' ') {
        return true;
    }
    if (u <= 0x7F) {
        return false;
    }
    return u == 0x0085 || u == 0x00A0 || u == 0x1680 || (u >= 0x2000 && u <= 0x200A) || u == 0x2028 || u == 0x2029 ||
           u == 0x202F || u == 0x205F || u == 0x3000;
}

bool isMentionEndMark(QChar c)
{
    // "@", "-" and "_" are not marks and stay inside a token, while "." is one: "@j.doe" gives the
    // token "@j".
    static const QString marks =
        QStringLiteral(",.;:!?()[]{}<>\"'/"
                       "\\\u3002\uff0c\u3001\uff01\uff1f\uff1b\uff1a\uff08\uff09\u300a\u300b\u300c\u300d\u300e\u300f");
    return marks.contains(c);
}

QList<LinkRange> findLinkRanges(const QString& content)
{
    static const QRegularExpression pattern(QStringLiteral("(?:https?://|www\\.)[^\\s<>\"\\x{0000}-\\x{001F}]+"),
                                            QRegularExpression::CaseInsensitiveOption);
    QList<LinkRange> links;
    if (content.isEmpty()) {
        return links;
    }
    auto it = pattern.globalMatch(content);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const int start = static_cast<int>(match.capturedStart());
        int end = static_cast<int>(match.capturedEnd());
        // Removes marks one at a time, so a run such as "?!" goes as a whole.
        while (end > start && isTrailingLinkMark(content.at(end - 1))) {
            --end;
        }
        if (end == start) {
            continue;
        }
        const QString text = content.mid(start, end - start);
        // The prefix alone, or with only marks after it, names no address.
        if (isBareLinkPrefix(text)) {
            continue;
        }
        LinkRange link;
        link.start = start;
        link.end = end;
        link.target = text;
        if (text.startsWith(QLatin1String("www."), Qt::CaseInsensitive)) {
            link.target = QStringLiteral("https://") + text;
        }
        links.append(link);
    }
    return links;
}

QList<MentionToken> findMentionTokens(const QString& content)
{
    QList<MentionToken> tokens;
    const int length = static_cast<int>(content.size());
    for (int i = 0; i < length; ++i) {
        if (content.at(i) != u'@') {
            continue;
        }
        if (i > 0 && !isMessageWhitespace(content.at(i - 1))) {
            continue;
        }
        int end = i + 1;
        while (end < length && !isMessageWhitespace(content.at(end)) && !isMentionEndMark(content.at(end))) {
            ++end;
        }
        if (end == i + 1) {
            continue;
        }
        tokens.append(MentionToken{i, end, content.mid(i, end - i)});
    }
    return tokens;
}

// Works in three passes: names, everyone words, then tokens for the ids still without a match. The
// third reads the spans and matched ids the others leave behind, so it must come last.
QList<MentionSpan> buildMessageTextSpans(const QHash<QString, QStringList>& memberNames,
                                         const QHash<QString, QString>& extraNames, const QStringList& mentionedUserIds,
                                         bool mentionsAll, const QString& content)
{
    QList<MentionSpan> spans;
    if (content.isEmpty()) {
        return spans;
    }
    const QStringList ids = normalizeIdList(mentionedUserIds);

    // Names by id, in the order they were added; hashes are walked in sorted
    // id order so the table does not depend on hash seeds.
    QHash<QString, QStringList> names;
    const auto addName = [&names](const QString& rawId, const QString& rawName) {
        const QString id = rawId.trimmed();
        const QString name = rawName.trimmed();
        if (id.isEmpty() || name.isEmpty()) {
            return;
        }
        QStringList& list = names[id];
        // A name that both tables hold for an id is kept once, ignoring case, so it isn't searched
        // for twice.
        const bool known = std::any_of(list.begin(), list.end(), [&](const QString& existing) {
            return existing.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (!known) {
            list.append(name);
        }
    };
    QStringList extraIds = extraNames.keys();
    std::sort(extraIds.begin(), extraIds.end());
    for (const QString& id : extraIds) {
        addName(id, extraNames.value(id));
    }
    QStringList memberIds = memberNames.keys();
    std::sort(memberIds.begin(), memberIds.end());
    for (const QString& id : memberIds) {
        for (const QString& name : memberNames.value(id)) {
            addName(id, name);
        }
    }

    const QList<LinkRange> links = findLinkRanges(content);
    const QString lowered = content.toLower();
    const int length = static_cast<int>(content.size());

    std::vector<Candidate> candidates;
    for (int j = 0; j < ids.size(); ++j) {
        for (const QString& name : names.value(ids.at(j))) {
            QString token = name;
            if (!token.startsWith(u'@')) {
                token.prepend(u'@');
            }
            // A name that is just "@" would otherwise match a lone "@" in the text.
            if (token.size() < 2) {
                continue;
            }
            const QString needle = token.toLower();
            qsizetype from = 0;
            while (true) {
                const qsizetype at = lowered.indexOf(needle, from);
                if (at < 0) {
                    break;
                }
                // Moves on by one character, so a place that fails the checks below doesn't hide a
                // later one.
                from = at + 1;
                const int start = static_cast<int>(at);
                const int end = start + static_cast<int>(needle.size());
                // The name must stand alone: "@Ann" is not found in "@Anna". Unlike a token, a
                // name may hold spaces, since just its two borders are checked.
                const bool startOk = start == 0 || isMessageWhitespace(content.at(start - 1));
                const bool endOk =
                    end == length || isMessageWhitespace(content.at(end)) || isMentionEndMark(content.at(end));
                if (startOk && endOk && !overlapsAnyLink(start, end, links)) {
                    candidates.push_back(Candidate{start, end, j});
                }
            }
        }
    }
    // At one start the longer name comes first, then the id listed earlier. For "@Ann Lee" with
    // members Ann and Ann Lee, 0–8 sorts before 0–4 and is taken, and the shorter one is then
    // dropped as overlapping.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.start != b.start) {
            return a.start < b.start;
        }
        if (a.end != b.end) {
            return a.end > b.end;
        }
        return a.idIndex < b.idIndex;
    });
    QSet<QString> matched;
    for (const Candidate& candidate : candidates) {
        if (overlapsAnySpan(candidate.start, candidate.end, spans)) {
            continue;
        }
        MentionSpan span;
        span.start = candidate.start;
        span.end = candidate.end;
        span.userId = ids.at(candidate.idIndex);
        spans.append(span);
        matched.insert(ids.at(candidate.idIndex));
    }

    const QList<MentionToken> tokens = findMentionTokens(content);
    // Member spans are not checked here; where both claim a place, the pass at the end keeps one.
    if (mentionsAll) {
        for (const MentionToken& token : tokens) {
            if (isEveryoneWord(token.text) && !overlapsAnyLink(token.start, token.end, links)) {
                MentionSpan span;
                span.start = token.start;
                span.end = token.end;
                span.all = true;
                spans.append(span);
            }
        }
    }

    QStringList unmatched;
    for (const QString& id : ids) {
        if (!matched.contains(id)) {
            unmatched.append(id);
        }
    }
    if (!unmatched.isEmpty()) {
        // Built from the whole name table, mentioned or not, so a nameless id isn't put on
        // somebody else's token. With Bob known and one nameless id, "@bob @zed" gives that id
        // "@zed".
        QSet<QString> knownTokens;
        for (const QStringList& list : std::as_const(names)) {
            for (const QString& name : list) {
                knownTokens.insert(QStringLiteral("@") + name.trimmed().toLower());
            }
        }
        // A token takes one id; ids left over when the tokens run out get no span.
        int next = 0;
        for (const MentionToken& token : tokens) {
            if (next >= unmatched.size()) {
                break;
            }
            // Everyone words are skipped even when the message doesn't mention all, so "@all"
            // isn't handed to one person.
            if (overlapsAnyLink(token.start, token.end, links) || overlapsAnySpan(token.start, token.end, spans) ||
                isEveryoneWord(token.text) || knownTokens.contains(token.text.toLower())) {
                continue;
            }
            MentionSpan span;
            span.start = token.start;
            span.end = token.end;
            span.userId = unmatched.at(next++);
            spans.append(span);
        }
    }

    // Stable, so equal ranges keep the order they were added in: if a member is named "all", the
    // member span stays ahead of the everyone span and is the one kept below.
    std::stable_sort(spans.begin(), spans.end(), [](const MentionSpan& a, const MentionSpan& b) {
        if (a.start != b.start) {
            return a.start < b.start;
        }
        return a.end < b.end;
    });
    QList<MentionSpan> result;
    for (const MentionSpan& span : spans) {
        if (!result.isEmpty() && span.start < result.last().end) {
            continue;
        }
        result.append(span);
    }
    return result;
}

QList<QPair<int, int>> findSearchHits(const QString& content, const QString& query)
{
    QList<QPair<int, int>> hits;
    // An empty needle would be found at once and move the search on by 0, so the loop would not
    // end.
    if (query.isEmpty()) {
        return hits;
    }
    const QString haystack = content.toLower();
    const QString needle = query.toLower();
    qsizetype from = 0;
    while (true) {
        const qsizetype at = haystack.indexOf(needle, from);
        if (at < 0) {
            break;
        }
        hits.append({static_cast<int>(at), static_cast<int>(at + needle.size())});
        // Continues behind the hit: "aa" in "aaa" is one hit, 0–2.
        from = at + needle.size();
    }
    return hits;
}

QList<MessageTextPiece> messageTextPieces(const QString& content, const QList<MentionSpan>& spans,
                                          const QString& highlightQuery)
{
    QList<MessageTextPiece> pieces;
    const int length = static_cast<int>(content.size());
    if (length == 0) {
        return pieces;
    }
    const QList<LinkRange> links = findLinkRanges(content);
    QList<QPair<int, int>> mentions;
    for (const MentionSpan& span : spans) {
        const int start = static_cast<int>(span.start);
        const int end = static_cast<int>(span.end);
        // The spans come from the caller and may not fit this content, so their range is checked
        // before they become cuts.
        if (span.start < 0 || span.start >= span.end || span.end > length || overlapsAnyLink(start, end, links)) {
            continue;
        }
        mentions.append({start, end});
    }
    // Lower-casing can change a text's length (a few letters expand); hits
    // past the content's end are left out.
    QList<QPair<int, int>> hits;
    for (const auto& hit : findSearchHits(content, highlightQuery)) {
        if (hit.second <= length) {
            hits.append(hit);
        }
    }

    // Starting with 0 and the length makes the pieces cover the whole text; sorting and removing
    // duplicates leaves them in order, without gaps and none empty.
    std::vector<int> cuts{0, length};
    for (const LinkRange& link : links) {
        cuts.push_back(link.start);
        cuts.push_back(link.end);
    }
    for (const auto& range : mentions) {
        cuts.push_back(range.first);
        cuts.push_back(range.second);
    }
    for (const auto& range : hits) {
        cuts.push_back(range.first);
        cuts.push_back(range.second);
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

    // Range borders are cuts, so a piece lies wholly inside a range or wholly outside it, and
    // testing containment is enough.
    const auto inside = [](int start, int end, const QList<QPair<int, int>>& ranges) {
        return std::any_of(ranges.begin(), ranges.end(),
                           [&](const QPair<int, int>& r) { return start >= r.first && end <= r.second; });
    };
    // For "hi @Bo" with a mention at 3–6 and the query "o", the cuts are 0, 3, 5, 6: plain text,
    // then "@B" as a mention, then "o" as a mention and a hit.
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        MessageTextPiece piece;
        piece.start = cuts[i];
        piece.end = cuts[i + 1];
        for (const LinkRange& link : links) {
            if (piece.start >= link.start && piece.end <= link.end) {
                piece.linkTarget = link.target;
                break;
            }
        }
        piece.mention = !piece.linkTarget.has_value() && inside(piece.start, piece.end, mentions);
        // Independent of the other two marks, so a link or a mention can be highlighted as well.
        piece.hit = inside(piece.start, piece.end, hits);
        pieces.append(piece);
    }
    return pieces;
}

}  // namespace quillo

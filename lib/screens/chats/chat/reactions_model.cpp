/*
 * Supplies the emoji offered for reacting to a message and works out what the reactions sheet
 * shows about the people who reacted. The emoji lists are fixed tables turned into Qt strings
 * once, on first use. The sheet model groups the fetched reactors into counted tabs in its
 * constructor and leaves both unchanged afterwards; only the selected emoji moves. Rows are
 * filtered and sorted afresh from that selection on each request, so a caller asks for them again
 * after select().
 */
#include "lib/screens/chats/chat/reactions_model.h"

#include <algorithm>

namespace quillo {

namespace {

constexpr const char16_t* kCategory0[] = {
    u"\U0001F600", u"\U0001F603", u"\U0001F604", u"\U0001F601", u"\U0001F606", u"\U0001F605", u"\U0001F923",
    u"\U0001F602", u"\U0001F642", u"\U0001F643", u"\U0001F609", u"\U0001F60A", u"\U0001F607", u"\U0001F970",
    u"\U0001F60D", u"\U0001F929", u"\U0001F618", u"\U0001F617", u"\U0001F61A", u"\U0001F619", u"\U0001F60B",
    u"\U0001F61B", u"\U0001F61C", u"\U0001F92A", u"\U0001F91D", u"\U0001F917", u"\U0001F92D", u"\U0001F92B",
    u"\U0001F914", u"\U0001F910", u"\U0001F610", u"\U0001F611", u"\U0001F636", u"\U0001F60F", u"\U0001F612",
    u"\U0001F644", u"\U0001F62C", u"\U0001F634", u"\U0001F924", u"\U0001F62A", u"\U0001F635", u"\U0001F92F",
    u"\U0001F971", u"\U0001F637", u"\U0001F912", u"\U0001F915", u"\U0001F922", u"\U0001F92E", u"\U0001F927",
    u"\U0001F607",
};

constexpr const char16_t* kCategory1[] = {
    u"\U0001F44D", u"\U0001F44E",   u"\U0001F44C", u"\U0001F90C", u"\u270C\uFE0F",     u"\U0001F91E",
    u"\U0001F91F", u"\U0001F918",   u"\U0001F919", u"\U0001F448", u"\U0001F449",       u"\U0001F446",
    u"\U0001F447", u"\u261D\uFE0F", u"\U0001F44B", u"\U0001F91A", u"\U0001F590\uFE0F", u"\u270B",
    u"\U0001F64C", u"\U0001F44F",   u"\U0001F64F", u"\U0001F4AA", u"\U0001F9BE",       u"\u270D\uFE0F",
    u"\U0001F485", u"\U0001F440",   u"\U0001F9E0", u"\U0001F9B7", u"\U0001F476",
};

constexpr const char16_t* kCategory2[] = {
    u"\u2764\uFE0F", u"\U0001F9E1", u"\U0001F49B", u"\U0001F49A", u"\U0001F499",   u"\U0001F49C",
    u"\U0001F5A4",   u"\U0001F90D", u"\U0001F90E", u"\U0001F494", u"\u2763\uFE0F", u"\U0001F495",
    u"\U0001F49E",   u"\U0001F493", u"\U0001F497", u"\U0001F496", u"\U0001F498",   u"\U0001F49D",
    u"\u2728",       u"\u2B50",     u"\U0001F31F", u"\U0001F4AB", u"\U0001F525",   u"\U0001F4AF",
    u"\u2705",       u"\u274C",     u"\u2757",     u"\u2753",     u"\U0001F4A4",   u"\U0001F389",
};

constexpr const char16_t* kCategory3[] = {
    u"\U0001F381",   u"\U0001F382", u"\U0001F388", u"\U0001F389",   u"\U0001F38A", u"\U0001F3C6",
    u"\U0001F947",   u"\u26BD",     u"\U0001F3C0", u"\U0001F3AE",   u"\U0001F3A7", u"\U0001F3B5",
    u"\U0001F4F1",   u"\U0001F4BB", u"\U0001F4F7", u"\U0001F4A1",   u"\U0001F514", u"\U0001F4B0",
    u"\U0001F48E",   u"\U0001F9F8", u"\U0001F338", u"\U0001F339",   u"\U0001F33B", u"\U0001F308",
    u"\u2600\uFE0F", u"\U0001F319", u"\u2B50",     u"\u2744\uFE0F", u"\U0001F340", u"\U0001F30A",
};

// Taking the table by reference to an array lets N be deduced, so entries can be added without a
// count to update. Each string is read up to its terminating zero.
template <std::size_t N> QStringList listOf(const char16_t* const (&emojis)[N])
{
    QStringList list;
    for (const char16_t* emoji : emojis)
        list.append(QString::fromUtf16(emoji));
    return list;
}

}  // namespace

const QStringList& quickReactionEmojis()
{
    static const QStringList emojis{QString::fromUtf16(u"\U0001F44D"), QString::fromUtf16(u"\u2764\uFE0F"),
                                    QString::fromUtf16(u"\U0001F602"), QString::fromUtf16(u"\U0001F62E"),
                                    QString::fromUtf16(u"\U0001F622"), QString::fromUtf16(u"\U0001F64F")};
    return emojis;
}

const QList<ReactionEmojiCategory>& reactionEmojiCategories()
{
    static const QList<ReactionEmojiCategory> categories{
        {QStringLiteral("Smileys & people"), listOf(kCategory0)},
        {QStringLiteral("Gestures & body"), listOf(kCategory1)},
        {QStringLiteral("Hearts & symbols"), listOf(kCategory2)},
        {QStringLiteral("Objects & nature"), listOf(kCategory3)},
    };
    return categories;
}

qint64 reactionsSheetTotal(const ChatMessage& message, qsizetype reactorCount)
{
    qint64 sum = 0;
    for (const ReactionSummary& r : message->reactions())
        sum += r.count;
    // Counts of 2 and 3 give 5 whatever reactorCount is; with no summaries the sum is 0, and 4
    // fetched reactors give 4.
    return sum < 1 ? static_cast<qint64>(reactorCount) : sum;
}

ReactionsSheetModel::ReactionsSheetModel(QList<ReactionDetail> reactors, std::optional<QString> initialEmoji, int total)
    : reactors_(std::move(reactors)), total_(total)
{
    for (const ReactionDetail& r : reactors_) {
        // A linear search keeps the tabs in order of first occurrence, which the stable sort below
        // relies on for ties.
        auto tab = std::find_if(tabs_.begin(), tabs_.end(), [&](const ReactionTab& t) { return t.emoji == r.emoji; });
        if (tab == tabs_.end())
            tabs_.append(ReactionTab{r.emoji, 1});
        else
            ++tab->count;
    }
    // Emoji arriving as A, B, B, C give counts 1, 2, 1 and end up as B, A, C.
    std::stable_sort(tabs_.begin(), tabs_.end(),
                     [](const ReactionTab& a, const ReactionTab& b) { return a.count > b.count; });
    // An initial emoji that nobody in reactors_ used is dropped and "All" stays selected;
    // otherwise the sheet would open on an empty list. select() makes no such check.
    if (initialEmoji && !initialEmoji->isEmpty()) {
        const bool known =
            std::any_of(tabs_.begin(), tabs_.end(), [&](const ReactionTab& t) { return t.emoji == *initialEmoji; });
        if (known)
            selectedEmoji_ = *initialEmoji;
    }
}

QList<ReactionDetail> ReactionsSheetModel::shownRows(const QDateTime& now) const
{
    QList<ReactionDetail> rows;
    for (const ReactionDetail& r : reactors_) {
        if (selectedEmoji_.isEmpty() || r.emoji == selectedEmoji_)
            rows.append(r);
    }
    // Using one `now` for the whole sort keeps the comparison consistent. With now at 12:00, a
    // reactor without a time comes before one at 11:59, and two without a time keep their fetched
    // order.
    std::stable_sort(rows.begin(), rows.end(), [&](const ReactionDetail& a, const ReactionDetail& b) {
        return a.reactedAt.value_or(now) > b.reactedAt.value_or(now);
    });
    return rows;
}

QString ReactionsSheetModel::rowName(const ReactionDetail& reactor, const AppLocalizations& texts)
{
    const UserBriefDto& user = reactor.user;
    // Tested first, so a deleted account that still carries a display name or nickname does not
    // show it.
    if (user.deletedAt)
        return texts.pick("已注销用户", "Deleted account");
    if (user.displayName && !user.displayName->isEmpty())
        return *user.displayName;
    if (user.nickname)
        return *user.nickname;
    return QStringLiteral("Unknown");
}

}  // namespace quillo

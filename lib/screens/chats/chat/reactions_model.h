#pragma once

#include "lib/app/app_localizations.h"
#include "lib/models/chat_message.h"
#include "lib/transport/api/chat_records.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillo {

// The six emoji of the quick reaction bar, in order.
const QStringList& quickReactionEmojis();

struct ReactionEmojiCategory {
    QString title;  // the same in both languages
    QStringList emojis;
};
// The add-reaction sheet's four categories, in order.
const QList<ReactionEmojiCategory>& reactionEmojiCategories();

// The sheet's total for a message: the sum of its reaction counts, or the
// number of reactors fetched when that sum is below 1.
qint64 reactionsSheetTotal(const ChatMessage& message, qsizetype reactorCount);

// One tab of the reactions sheet: an emoji and how many reacted with it.
struct ReactionTab {
    QString emoji;
    int count = 0;
    bool operator==(const ReactionTab&) const = default;
};

// What the reactions sheet shows of the reactors it was opened with: one
// tab per emoji (most reactors first; ties in the order the emoji first
// occur), the tab chosen at the start, and the rows of a tab newest first
// (a reactor without a time as if it reacted now).
class ReactionsSheetModel {
public:
    ReactionsSheetModel(QList<ReactionDetail> reactors, std::optional<QString> initialEmoji, int total);

    const QList<ReactionTab>& tabs() const { return tabs_; }
    int total() const { return total_; }
    // Empty for the tab "All".
    const QString& selectedEmoji() const { return selectedEmoji_; }
    void select(const QString& emoji) { selectedEmoji_ = emoji; }
    // The rows of the selected tab; `now` places reactors without a time.
    QList<ReactionDetail> shownRows(const QDateTime& now) const;

    // The row's name: "Deleted account", the display name, the nickname
    // (even an empty one), else "Unknown".
    static QString rowName(const ReactionDetail& reactor, const AppLocalizations& texts);

private:
    QList<ReactionDetail> reactors_;
    QList<ReactionTab> tabs_;
    int total_ = 0;
    QString selectedEmoji_;
};

}  // namespace quillo

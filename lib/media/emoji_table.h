#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace quillo {

// One emoji sequence with its lower-case English keywords.
struct EmojiEntry {
    QString emoji;
    QString keywords;
};

// The built-in table of the emoji picker, in the order it shows them.
const QList<EmojiEntry>& emojiTable();

// The emoji whose keywords contain the trimmed, lower-cased query anywhere
// (across the spaces too), in table order; all of them for a blank query.
QStringList filterEmoji(const QString& query);

}  // namespace quillo

/*
 * Derives two short labels from a user's name: the avatar letter and the text of a picked friend's
 * chip.
 */
#include "lib/contacts/user_profile_args.h"

namespace quillo {
namespace {

bool isCjk(char32_t c)
{
    return c >= 0x3400 && c <= 0x9FFF;
}

}  // namespace

QString profileAvatarInitial(const QString& name)
{
    // Whole code points are used, so no surrogate pair is cut. One CJK character anywhere selects
    // the last character: "李Ann" gives "N".
    const QList<uint> characters = name.trimmed().toUcs4();
    if (characters.isEmpty())
        return QStringLiteral("?");
    char32_t chosen = characters.first();
    for (const uint c : characters) {
        if (isCjk(c)) {
            chosen = characters.last();
            break;
        }
    }
    return QString::fromUcs4(&chosen, 1).toUpper();
}

QString selectedFriendChipLabel(const QString& displayName)
{
    return displayName.split(u' ').last();
}

QString selectedFriendChipLabel(const UserSummary& user)
{
    return selectedFriendChipLabel(userDisplayName(user));
}

}  // namespace quillo

/*
 * Keeps the opened red packets of each account and publishes one account's set to observers.
 * Marking a packet writes to the account's own set first and publishes it only if that account is
 * shown; switching accounts publishes the stored set of the new one.
 */
#include "lib/wallet/opened_red_packets.h"

#include <QHash>

namespace quillo {

namespace {

struct OpenedByAccount {
    QHash<QString, QSet<QString>> sets;
    // The empty text until an account is shown and while signed out.
    QString shown;
};

OpenedByAccount& byAccount()
{
    static OpenedByAccount state;
    return state;
}

}  // namespace

Observable<QSet<QString>>& openedRedPackets()
{
    static Observable<QSet<QString>> ids;
    return ids;
}

void markRedPacketOpened(const QString& userId, const QString& redPacketId)
{
    if (userId.isEmpty() || redPacketId.isEmpty())
        return;
    OpenedByAccount& state = byAccount();
    state.sets[userId].insert(redPacketId);
    if (state.shown.isEmpty())
        state.shown = userId;
    if (state.shown == userId)
        openedRedPackets().setValue(state.sets.value(userId));
}

void showOpenedRedPacketsOf(const QString& userId)
{
    OpenedByAccount& state = byAccount();
    state.shown = userId;
    // value() gives an empty set for an account without entries and does not add one.
    openedRedPackets().setValue(userId.isEmpty() ? QSet<QString>() : state.sets.value(userId));
}

void forgetOpenedRedPacketsForTesting()
{
    byAccount() = OpenedByAccount();
    openedRedPackets().setValue({});
}

}  // namespace quillo

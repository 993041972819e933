#include "lib/wallet/opened_red_packets.h"

namespace quillo {

Observable<QSet<QString>>& openedRedPacketIds()
{
    static Observable<QSet<QString>> ids;
    return ids;
}

void markRedPacketOpened(const QString& redPacketId)
{
    if (redPacketId.isEmpty())
        return;
    QSet<QString> next = openedRedPacketIds().value();
    next.insert(redPacketId);
    openedRedPacketIds().setValue(std::move(next));
}

}  // namespace quillo

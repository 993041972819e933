#include "lib/wallet/opened_red_packets.h"

namespace quillo {

Observable<QSet<QString>>& openedRedPackets()
{
    static Observable<QSet<QString>> ids;
    return ids;
}

void markRedPacketOpened(const QString& redPacketId)
{
    if (redPacketId.isEmpty())
        return;
    QSet<QString> next = openedRedPackets().value();
    next.insert(redPacketId);
    openedRedPackets().setValue(std::move(next));
}

}  // namespace quillo

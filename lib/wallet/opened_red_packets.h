#pragma once

#include "lib/base/observable.h"

#include <QSet>
#include <QString>

namespace quillo {

// The red packets this user opened during this run, app-wide; cards that
// show a packet follow it so that an opened one reads "Opened" at once. The
// set is replaced by a copy on every change, never changed in place, and it
// lives for the process: signing out does not clear it.
Observable<QSet<QString>>& openedRedPackets();

// Adds the id (an open that claimed a share); an empty id or one already
// held changes nothing.
void markRedPacketOpened(const QString& redPacketId);

}  // namespace quillo

#pragma once

#include "lib/base/observable.h"

#include <QSet>
#include <QString>

namespace quillo {

// The red packets this user opened during this run, app-wide; cards that
// show a packet follow it so that an opened one reads "Opened" at once. The
// set is replaced by a copy on every change, never changed in place.
Observable<QSet<QString>>& openedRedPacketIds();

// Adds the id (an open that claimed a share); an empty id changes nothing.
void markRedPacketOpened(const QString& redPacketId);

}  // namespace quillo

#pragma once

#include "lib/base/observable.h"

#include <QSet>
#include <QString>

namespace quillo {

// The red packets opened during this run, app-wide, kept per account: every
// account that signs in sees only the packets it opened itself. Cards that
// show a packet follow openedRedPackets, the set of the account shown now,
// so that an opened one reads "Opened" at once. The set is replaced by a copy
// on every change, never changed in place, and the packets of every account
// live for the process: signing out hides them, signing in again shows them.
Observable<QSet<QString>>& openedRedPackets();

// Adds the id to the packets that `userId` opened (an open that claimed a
// share); an empty id of either changes nothing. The shown set follows when
// that account is shown, or when none is (the one opening a packet is signed
// in); a claim answered after another account was shown stays with the
// account that opened it.
void markRedPacketOpened(const QString& userId, const QString& redPacketId);

// Shows the packets that `userId` opened in this run (none for an empty
// id): sign-in shows the new account's, sign-out nobody's.
void showOpenedRedPacketsOf(const QString& userId);

// Back to a fresh process: no account's packets (tests).
void forgetOpenedRedPacketsForTesting();

}  // namespace quillo

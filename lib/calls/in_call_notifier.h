#pragma once

#include "lib/base/observable.h"

#include <QObject>

namespace quillo {

// The app-wide flag that a one-to-one call, a group call or a voice meeting
// is running. The call sessions set it when they start and clear it when they
// end; views that offer to start a call listen to it.
Observable<bool>& inCallNotifier();

// Before a call or meeting starts: when one is already running, shows the
// already-on-a-call notice and answers true; otherwise answers false and
// shows nothing.
bool guardAlreadyOnCall(const QObject* context = nullptr);

// The already-on-a-call notice: at most one shows; a second call while its
// toast is on screen keeps it 2 s longer. Its tap returns to the running
// call; it hides when that call ends or its slot gets another session, or
// when the context is destroyed. Nothing shows when no call runs.
void showAlreadyOnCallNotice(const QObject* context = nullptr);
// The slots call it after a change, so that an outlived notice hides.
void alreadyOnCallNoticeSlotChanged();
bool isAlreadyOnCallNoticeShowing();

// The notice's text, two lines in the app's language.
QString alreadyOnCallNotice(const QObject* context = nullptr);

}  // namespace quillo

#pragma once

namespace quillo {

// The wallet subsystem's part of the start-up wiring: so far the red packet
// view model's factory (the packet id as its parameter).
void registerWalletServices();

// Sign-out, the roster's place 8: the red packets opened in this run belong
// to the account that opened them.
void resetWalletSession();

}  // namespace quillo

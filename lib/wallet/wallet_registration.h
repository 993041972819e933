#pragma once

namespace quillo {

// The wallet subsystem's part of the start-up wiring: the wallet repository,
// the account feature store over it, the wallet store (lazy singletons) and
// the red packet view model's factory (the packet id as its parameter) and
// the red-packet form's (the chat's SendRedPacketArgs).
void registerWalletServices();

// Sign-out, the roster's place 8: the wallet store empties (not awaited) and
// the red packets opened in this run go with the account that opened them.
void resetWalletSession();

}  // namespace quillo

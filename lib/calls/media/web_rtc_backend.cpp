/*
 * Turns the ICE and peer connection states into the lower-case names of the WebRTC standard, which
 * the controller writes to its log.
 */
#include "lib/calls/media/web_rtc_backend.h"

namespace quillo {

QString iceConnectionStateName(IceConnectionState state)
{
    switch (state) {
    case IceConnectionState::New: return QStringLiteral("new");
    case IceConnectionState::Checking: return QStringLiteral("checking");
    case IceConnectionState::Connected: return QStringLiteral("connected");
    case IceConnectionState::Completed: return QStringLiteral("completed");
    case IceConnectionState::Failed: return QStringLiteral("failed");
    case IceConnectionState::Disconnected: return QStringLiteral("disconnected");
    case IceConnectionState::Closed: return QStringLiteral("closed");
    }
    // Reached only by a value outside the enumerators, which then reads as "new". The switch has
    // no default, so a compiler that warns about unhandled enumerators can point out a state added
    // without a name.
    return QStringLiteral("new");
}

QString peerConnectionStateName(PeerConnectionState state)
{
    switch (state) {
    case PeerConnectionState::New: return QStringLiteral("new");
    case PeerConnectionState::Connecting: return QStringLiteral("connecting");
    case PeerConnectionState::Connected: return QStringLiteral("connected");
    case PeerConnectionState::Disconnected: return QStringLiteral("disconnected");
    case PeerConnectionState::Failed: return QStringLiteral("failed");
    case PeerConnectionState::Closed: return QStringLiteral("closed");
    }
    return QStringLiteral("new");
}

}  // namespace quillo

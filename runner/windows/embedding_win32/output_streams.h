#pragma once

namespace embedding {

// After the host has pointed the C streams at a new console: the C++ streams
// may have failed while there was nowhere to write; make them usable again.
void resyncOutputStreams();

}  // namespace embedding

// The one source of a precompiled header's host target: the header is
// compiled for it and reused by every target of the same kind.

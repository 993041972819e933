#pragma once

#include <QtGlobal>

namespace quillo {

// The video thumbnails of the chats. No thumbnail is made yet; sign-out
// already starts a new generation, so work begun for the account that left
// is never kept.
class VideoThumbnailCache {
public:
    void reset() { ++generation_; }
    quint64 generation() const { return generation_; }

private:
    quint64 generation_ = 0;
};

}  // namespace quillo

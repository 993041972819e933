/*
 * Keeps row heights and their prefix sums in step while rows are inserted, removed and measured.
 * Edits just lower dirtyFrom_, and a query that needs sums past it calls settle(), so a batch of
 * edits pays for one pass. Positions are not range-checked here; callers must pass valid ones.
 */
#include "lib/screens/chats/chat/message_list_geometry.h"

#include <algorithm>

namespace quillo {

void MessageListGeometry::clear()
{
    heights_.clear();
    measured_.clear();
    bottoms_.assign(1, 0);
    dirtyFrom_ = 0;
}

void MessageListGeometry::insert(int position, const std::vector<int>& heights)
{
    heights_.insert(heights_.begin() + position, heights.begin(), heights.end());
    measured_.insert(measured_.begin() + position, heights.size(), 0);
    // There is always one more sum than there are rows, the last being the total height. The sum
    // at `position` itself stays valid, as it covers just the rows below.
    bottoms_.resize(heights_.size() + 1);
    dirtyFrom_ = std::min(dirtyFrom_, position);
}

void MessageListGeometry::remove(int position, int count)
{
    heights_.erase(heights_.begin() + position, heights_.begin() + position + count);
    measured_.erase(measured_.begin() + position, measured_.begin() + position + count);
    bottoms_.resize(heights_.size() + 1);
    dirtyFrom_ = std::min(dirtyFrom_, position);
}

bool MessageListGeometry::setMeasured(int position, int height)
{
    // Set before the comparison, so a row whose estimate was exactly right still becomes measured
    // although false is returned.
    measured_[position] = 1;
    if (heights_[position] == height)
        return false;
    heights_[position] = height;
    dirtyFrom_ = std::min(dirtyFrom_, position);
    return true;
}

void MessageListGeometry::markUnmeasured(int position)
{
    measured_[position] = 0;
}

void MessageListGeometry::markAllUnmeasured()
{
    std::fill(measured_.begin(), measured_.end(), 0);
}

// Heights 10, 20, 30 give the sums 0, 10, 30, 60. After a change to row 1, the sums for rows 0 and
// 1 stay and the two after them are computed again.
void MessageListGeometry::settle() const
{
    const int n = count();
    if (dirtyFrom_ >= n)
        return;
    for (int p = dirtyFrom_; p < n; ++p)
        bottoms_[p + 1] = bottoms_[p] + heights_[p];
    dirtyFrom_ = n;
}

qint64 MessageListGeometry::bottomOf(int position) const
{
    if (position >= dirtyFrom_)
        settle();
    return bottoms_[position];
}

qint64 MessageListGeometry::totalHeight() const
{
    settle();
    return bottoms_[count()];
}

int MessageListGeometry::positionAt(qint64 offset) const
{
    const int n = count();
    if (n == 0)
        return -1;
    settle();
    // The last row whose bottom is at or below the offset.
    const auto it = std::upper_bound(bottoms_.begin(), bottoms_.begin() + n, offset);
    // With those heights, offset 10 gives row 1, since a row owns its bottom edge and not its top;
    // -5 is clamped to row 0 and 99 to row 2.
    return std::clamp(static_cast<int>(it - bottoms_.begin()) - 1, 0, n - 1);
}

std::pair<int, int> MessageListGeometry::rangeIn(qint64 offset, qint64 extent) const
{
    const int n = count();
    if (n == 0 || extent <= 0 || offset >= totalHeight() || offset + extent <= 0)
        return {0, -1};
    int first = positionAt(std::max<qint64>(offset, 0));
    // Rows of no height at the low edge cover nothing.
    while (first < n - 1 && topOf(first) <= offset)
        ++first;
    // The extent is half-open, hence the -1: offset 0 and extent 10 end at pixel 9 and so cover
    // row 0 alone.
    const int last = positionAt(offset + extent - 1);
    return {first, last};
}

}  // namespace quillo

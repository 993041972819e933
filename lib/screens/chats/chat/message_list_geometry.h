#pragma once

#include <QtGlobal>

#include <utility>
#include <vector>

namespace quillo {

// The vertical geometry of a list laid out from the bottom: position 0 is
// the bottom row, and an offset counts pixels up from the list's bottom
// edge. Rows not measured yet hold an estimate. The bottoms are prefix sums,
// brought up to date from the lowest changed row when next asked, so the
// row under an offset and the rows of a viewport are found by binary search.
class MessageListGeometry {
public:
    int count() const { return static_cast<int>(heights_.size()); }
    void clear();
    // Rows with these heights, unmeasured, before `position`.
    void insert(int position, const std::vector<int>& heights);
    void remove(int position, int count);

    int height(int position) const { return heights_[position]; }
    bool isMeasured(int position) const { return measured_[position] != 0; }
    // The measured height; false when it did not change.
    bool setMeasured(int position, int height);
    // Back to an estimate (the row's content or the width changed); the old
    // height stays as the estimate.
    void markUnmeasured(int position);
    void markAllUnmeasured();

    // Pixels from the list's bottom edge to the row's bottom and top edges.
    qint64 bottomOf(int position) const;
    qint64 topOf(int position) const { return bottomOf(position) + heights_[position]; }
    qint64 totalHeight() const;

    // The row covering the offset (the nearest end row outside the list); -1 when empty.
    int positionAt(qint64 offset) const;
    // The first and last positions that cover any of [offset, offset + extent);
    // (0, -1) when none do.
    std::pair<int, int> rangeIn(qint64 offset, qint64 extent) const;

private:
    void settle() const;

    std::vector<int> heights_;
    std::vector<char> measured_;
    // bottoms_[p] is the sum of heights below p; valid up to dirtyFrom_.
    mutable std::vector<qint64> bottoms_{0};
    mutable int dirtyFrom_ = 0;
};

}  // namespace quillo

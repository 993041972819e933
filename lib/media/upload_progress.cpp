/*
 * Turns the byte counts of uploads and attachment transfers into one clamped fraction through a
 * shared helper.
 */
#include "lib/media/upload_progress.h"

#include <algorithm>

namespace quillo {
namespace {

std::optional<double> fraction(qint64 done, qint64 total)
{
    if (total < 1)
        return std::nullopt;
    // 50 of 200 gives 0.25, 250 of 200 is held at 1.0.
    return std::clamp(double(done) / double(total), 0.0, 1.0);
}

}  // namespace

std::optional<double> uploadProgressFraction(const AttachmentUploadState& state)
{
    return fraction(state.sentBytes, state.totalBytes);
}

std::optional<double> uploadProgressFraction(const AttachmentTransferState& state)
{
    return fraction(state.receivedBytes, state.totalBytes);
}

}  // namespace quillo

#pragma once

#include "lib/media/attachment_cache_records.h"
#include "lib/models/attachment_upload_job.h"

#include <optional>

namespace quillo {

// How far a transfer got, 0..1: an upload job's sent bytes or the cache's
// received bytes over their total; none when the total is below 1.
std::optional<double> uploadProgressFraction(const AttachmentUploadState& state);
std::optional<double> uploadProgressFraction(const AttachmentTransferState& state);

}  // namespace quillo

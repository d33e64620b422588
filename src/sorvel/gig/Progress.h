#pragma once

namespace gig {

/// How a caller follows a load. The callback runs on the loading thread.
struct progress_t {
    void (*callback)(progress_t*) = nullptr;
    float factor = 0.0f;     ///< Set before each call, between `range_min` and `range_max`.
    void* custom = nullptr;  ///< The caller's own.
    /// The share of the caller's whole task that this record stands for.
    float range_min = 0.0f;
    float range_max = 1.0f;
};

/// Reports that `subprogress` (0 to 1) of the record's share is done. `progress` may be null.
void __notify_progress(progress_t* progress, float subprogress);

/// Gives `sub` the share of one of `tasks` equal tasks. `parent` may be null.
void __divide_progress(progress_t* parent, progress_t* sub, float tasks, float task);

}  // namespace gig

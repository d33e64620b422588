#include "sorvel/gig/Progress.h"

#include <cmath>

namespace gig {

// std::lerp is exact at both ends, so rounding never carries a report outside its range.

void __notify_progress(progress_t* progress, float subprogress) {
    if (!progress || !progress->callback) return;
    progress->factor = std::lerp(progress->range_min, progress->range_max, subprogress);
    progress->callback(progress);
}

void __divide_progress(progress_t* parent, progress_t* sub, float tasks, float task) {
    if (!parent || !parent->callback) return;
    sub->callback = parent->callback;
    sub->custom = parent->custom;
    sub->range_min = std::lerp(parent->range_min, parent->range_max, task / tasks);
    sub->range_max = std::lerp(parent->range_min, parent->range_max, (task + 1) / tasks);
}

}  // namespace gig

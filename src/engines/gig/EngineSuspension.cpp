// Taking a region, or the whole engine, out of play while an editor changes an instrument.

#include <algorithm>
#include <chrono>
#include <thread>

#include "common/Console.h"
#include "engines/gig/DiskThread.h"
#include "engines/gig/Engine.h"
#include "engines/gig/EngineChannel.h"
#include "sorvel/gig.h"

namespace Varnox::gig {
namespace {

/// After this long without an answer, the device is taken not to be rendering.
constexpr std::chrono::seconds kHandOverLimit(2);

/// The caller polls, so that the audio thread never has to signal it.
constexpr std::chrono::milliseconds kHandOverPollInterval(1);

}  // namespace

void Engine::Suspend(::gig::Region* region) {
    HandOver(pending_suspension, region);
}

void Engine::Resume(::gig::Region* region) {
    HandOver(pending_resumption, region);
}

/// Lets the render cycle make the change, so that all other notes play on without a gap.
void Engine::HandOver(std::atomic<::gig::Region*>& slot, ::gig::Region* region) {
    if (!region) return;
    const std::lock_guard guard(suspension_mutex);
    suspension_ongoing = true;
    slot = region;

    const auto deadline = std::chrono::steady_clock::now() + kHandOverLimit;
    while (suspension_ongoing && !disabled.GetUnsafe() &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(kHandOverPollInterval);
    }
    if (!suspension_ongoing) return;

    const Pause pause(this);
    FreeEndedVoices();  // Takes over a waiting instrument change, which would undo a suspension.
    ProcessSuspensionsChanges();
    FreeEndedVoices();
}

void Engine::SuspendAll() {
    DisableAndLock();
    EndAllVoices();
}

void Engine::ResumeAll() {
    Enable();
}

bool Engine::RegionSuspended(const ::gig::Region* region) const {
    return std::ranges::find(suspended_regions, region) != suspended_regions.end();
}

void Engine::ProcessSuspensionsChanges() {
    if (::gig::Region* region = pending_suspension.exchange(nullptr)) {
        SuspendRegion(region);
        if (pending_stream_deletions == 0) suspension_ongoing = false;
    }
    if (::gig::Region* region = pending_resumption.exchange(nullptr)) {
        std::erase(suspended_regions, region);
        suspension_ongoing = false;
    }
}

void Engine::SuspendRegion(::gig::Region* region) {
    for (EngineChannel* channel : channels) {
        channel->ForEachVoice([&](VoiceIterator voice) {
            if (!voice->IsActive() || voice->dim_region->GetParent() != region) return;
            if (voice->KillImmediately(true)) ++pending_stream_deletions;
        });
    }

    if (RegionSuspended(region)) {
        Print("gig::Engine: attempt to suspend an already suspended region !!!\n");
    } else if (suspended_regions.size() == kMaxSuspendedRegions) {
        PrintError("gig::Engine: Could not suspend Region, list is full. This is a bug!!!\n");
    } else {
        suspended_regions.push_back(region);
    }
}

void Engine::ProcessPendingStreamDeletions() {
    if (pending_stream_deletions == 0) return;
    while (disk_thread->AskForDeletedStream()) {
        if (pending_stream_deletions > 0) --pending_stream_deletions;
    }
    if (pending_stream_deletions == 0) suspension_ongoing = false;
}

/// A hand-over that is under way goes on: its caller is about to change the region, and must not
/// wake before the region's voices and streams are gone.
void Engine::ResetSuspendedRegions() {
    suspended_regions.clear();
}

}  // namespace Varnox::gig

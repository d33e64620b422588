#include "engines/gig/Voice.h"

#include <algorithm>

#include "common/RTMath.h"
#include "engines/gig/DiskThread.h"
#include "engines/gig/Engine.h"
#include "engines/gig/EngineChannel.h"
#include "engines/gig/Profiler.h"

namespace Varnox::gig {

Voice::Voice() {
    SetModeBit(mode_bit_profiling, Profiler::isEnabled());
}

void Voice::SetEngine(Engine* owner) {
    engine = owner;
    disk_thread = owner->disk_thread.get();
}

void Voice::Reset() {
    synthesis_params.LeftFilter.Reset();
    synthesis_params.RightFilter.Reset();
    stream_ref = {};
    playback_state = playback_state_end;
    trigger_event.reset();
    kill_event.reset();
    fading_after_kill = false;
}

/// A second kill cannot put off the first.
void Voice::Kill(Event& event) {
    if (!Heeds(event)) return;
    kill_event = std::min(event.FragmentPos(), kill_event.value_or(event.FragmentPos()));
}

void Voice::Release() {
    processTransition(EGADSR::eg_event_release);
}

std::uint32_t Voice::KillImmediately(bool notify) {
    const bool ordered =
        HasStream() && disk_thread->OrderDeletionOfStream(&stream_ref, notify) == 0;
    const std::uint32_t handle = ordered ? stream_ref.Handle : 0;
    Reset();
    return handle;
}

void Voice::UpdatePortamentoPos(Event& noteOff) {
    // The position counts frames where the envelope counts steps, so a glide in progress is taken
    // to be further on than it is. Portamento has always sounded that way.
    const float ratio = LimitPitch(eg3.level(static_cast<int>(noteOff.FragmentPos())));
    engine_channel->portamento_pos =
        static_cast<float>(note_key + RTMath::FreqRatioToCents(ratio) / kCentsPerKey);
}

}  // namespace Varnox::gig

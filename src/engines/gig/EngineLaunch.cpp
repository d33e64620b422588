// From a note to its voices: one for each layer, with the dimension region that the moment selects.

#include <algorithm>
#include <limits>

#include "common/Console.h"
#include "engines/gig/Engine.h"
#include "engines/gig/EngineChannel.h"
#include "sorvel/gig.h"

namespace Varnox::gig {
namespace {

/// Consecutive dimension codes that follow consecutive controllers.
struct ControllerDimensions {
    ::gig::dimension_t first;
    ::gig::dimension_t last;
    // The controller that `first` stands for; the other codes of the row count up from it.
    unsigned firstController;
};

// The rows give indices into `controller_values`, so aftertouch needs a slot there as well.
constexpr ControllerDimensions kControllerDimensions[] = {
    {::gig::dimension_modwheel, ::gig::dimension_breath, 1},
    {::gig::dimension_foot, ::gig::dimension_portamentotime, 4},
    {::gig::dimension_effect1, ::gig::dimension_effect2, 12},
    {::gig::dimension_generalpurpose1, ::gig::dimension_generalpurpose4, 16},
    {::gig::dimension_generalpurpose5, ::gig::dimension_generalpurpose8, 80},
    {::gig::dimension_sustainpedal, ::gig::dimension_softpedal, 64},
    {::gig::dimension_effect1depth, ::gig::dimension_effect5depth, 91},
    {::gig::dimension_channelaftertouch, ::gig::dimension_channelaftertouch, midi::kAftertouch},
};

// With this multiplier and an odd increment, arithmetic modulo 2^32 passes through every 32-bit
// state before it repeats, whatever the seed.
constexpr std::uint32_t kRandomMultiplier = 1103515245;
constexpr std::uint32_t kRandomIncrement = 12345;

// In the row that starts at controller 16, the code one after `first` gives 16 + 1 = 17. Nothing
// comes back for a code outside the rows, and the caller reports it.
std::optional<unsigned> ControllerOf(::gig::dimension_t dimension) {
    for (const auto& [first, last, firstController] : kControllerDimensions) {
        if (dimension >= first && dimension <= last) return firstController + (dimension - first);
    }
    return std::nullopt;
}

// Capped, so that a region that claims more dimensions cannot lead past the array of definitions
// or the `values` filled from it.
std::span<const ::gig::dimension_def_t> DimensionsOf(const ::gig::Region& region) {
    return {std::data(region.DimensionDefinitions),
            std::min(region.Dimensions, ::gig::kMaxDimensions)};
}

// A region without the release trigger dimension gives a normal type even for a release, which
// `LaunchVoice` then turns away. With it, only layer 0 is marked pending at the note-on; that mark
// is what lets `ReleaseKey` launch the release sound later.
Voice::type_t VoiceType(const ::gig::Region& region, int layer, bool releaseTrigger) {
    const auto dimensions = DimensionsOf(region);
    if (std::ranges::find(dimensions, ::gig::dimension_releasetrigger,
                          &::gig::dimension_def_t::dimension) == dimensions.end()) {
        return Voice::voice_type_normal;
    }
    if (releaseTrigger) return Voice::voice_type_release_trigger;
    return layer == 0 ? Voice::voice_type_release_trigger_pending : Voice::voice_type_normal;
}

}  // namespace

// Each layer succeeds or fails by itself: one without a sample or a free voice does not keep the
// next from starting. A suspended region starts none.
void Engine::LaunchLayers(EngineChannel& channel, Event& note, Launch reason) {
    const ::gig::Region* region = channel.instrument->GetRegion(note.key);
    if (!region || RegionSuspended(region)) return;
    for (int layer = 0; layer < static_cast<int>(region->Layers); ++layer) {
        LaunchVoice(channel, note, layer, reason);
    }
}

/// An invalid iterator when no voice has started, also when one will start after a theft.
Engine::VoiceIterator Engine::LaunchVoice(EngineChannel& channel, Event& note, int layer,
                                          Launch reason) {
    ::gig::Region* region = channel.instrument->GetRegion(note.key);
    // `LaunchStolenNote` comes here directly, perhaps a fragment after the note, so the region is
    // looked up again and may be gone.
    if (!region) return {};

    // The first layer stands for the note in its group; the others would cut their own note off.
    const bool releaseTrigger = reason == Launch::kReleaseTrigger;
    const int keyGroup =
        layer == 0 && !releaseTrigger ? region->KeyGroup : KeyGroupOwners::kNoGroup;
    // Before the sample is looked at, so a note that turns out silent still cuts its group off. A
    // note launched after a theft did this when it arrived.
    if (reason == Launch::kNoteOn) CutOffKeyGroup(channel, keyGroup, note);

    const Voice::type_t type = VoiceType(*region, layer, releaseTrigger);
    if (releaseTrigger && type != Voice::voice_type_release_trigger) return {};
    ::gig::DimensionRegion* dimRegion =
        ChooseDimensionRegion(channel, *region, note, layer, releaseTrigger);
    // Checked before a voice is taken from the pool, so that there is nothing to give back.
    if (!dimRegion || !dimRegion->SampleRef || dimRegion->SampleRef->FrameCount == 0) return {};

    midi_key_info_t& key = channel.keys[note.key];
    VoiceIterator voice = key.voices->allocAppend();
    if (!voice) {
        // A release sound is dropped rather than take a voice from a note. A note launched after a
        // theft has had its turn and does not queue again.
        const bool maySteal = reason == Launch::kNoteOn || reason == Launch::kReturnToKey;
        // The note stands for its group already while it waits, so that the next note of the
        // group reaches it.
        if (maySteal && StealVoice(channel, note) == 0 && QueueStolenNote(key, note, layer)) {
            channel.key_group_owner.Claim(keyGroup, note.key);
        }
        return {};
    }
    if (voice->Trigger(&channel, note, channel.pitch, dimRegion, type, keyGroup) < 0) {
        // Straight back to the pool, not through `FreeVoice`: the voice has not sounded, and
        // neither the budget nor the key has changed yet.
        key.voices->free(voice);
        return {};
    }

    // `RenderCycle` refills the budget to the pool size; voices that start and voices that are
    // killed both draw on it.
    --voice_budget;
    // `FreeEmptyKeys` looks only at active keys, so a key with a voice has to be among them to be
    // freed later.
    channel.ActivateKey(note.key);
    channel.key_group_owner.Claim(keyGroup, note.key);
    if (type == Voice::voice_type_release_trigger_pending) key.release_trigger_pending = true;
    return voice;
}

void Engine::CutOffKeyGroup(EngineChannel& channel, int keyGroup, Event& noteOn) {
    // The owner may be the very key that is struck again; its old voices are then cut off too. Its
    // layers that still wait for a voice have none to kill, so they are told separately.
    if (const std::optional<int> owner = channel.key_group_owner.OwnerOf(keyGroup)) {
        midi_key_info_t& key = channel.keys[*owner];
        voice_budget -= key.KillNoteVoices(noteOn);
        key.KillQueuedLayers(noteOn);
    }
}

::gig::DimensionRegion* Engine::ChooseDimensionRegion(const EngineChannel& channel,
                                                      ::gig::Region& region, const Event& note,
                                                      int layer, bool releaseTrigger) {
    const auto valueOf = [&](const ::gig::dimension_def_t& definition) -> std::uint32_t {
        switch (definition.dimension) {
            case ::gig::dimension_samplechannel: return 0;
            case ::gig::dimension_layer: return layer;
            case ::gig::dimension_velocity: return note.velocity;
            case ::gig::dimension_releasetrigger: return releaseTrigger;
            case ::gig::dimension_keyboard:
                // `FollowKeySwitch` keeps the fraction below 1, so the result stays below `zones`.
                // With switches 24 to 27, key 26 gives 2 / 4 = 0.5, which is zone 2 of 4.
                return static_cast<std::uint32_t>(definition.zones * channel.current_key_dimension);
            // `ProcessNoteOn` counts up only after `LaunchLayers`, so the layers it starts at once
            // share one value.
            case ::gig::dimension_roundrobin: return channel.keys[note.key].round_robin;
            // Drawn anew in each call, so the layers of one note may differ.
            case ::gig::dimension_random: return RandomBits(definition.bits);
            case ::gig::dimension_none:
                PrintError("gig::Engine::LaunchVoice() Error: dimension=none\n");
                return 0;
            default: break;
        }
        if (const auto controller = ControllerOf(definition.dimension)) {
            return channel.controller_values[*controller];
        }
        PrintError("gig::Engine::LaunchVoice() Error: Unknown dimension\n");
        return 0;
    };

    const auto dimensions = DimensionsOf(region);
    std::uint32_t values[::gig::kMaxDimensions] = {};
    // Entries past the region's own dimensions stay 0.
    for (std::size_t i = dimensions.size(); i-- > 0;) values[i] = valueOf(dimensions[i]);
    return region.GetDimensionRegionByValue(values);
}

/// The top bits, because the low ones of such a generator repeat with a short period.
std::uint32_t Engine::RandomBits(int count) {
    constexpr int kSeedBits = std::numeric_limits<std::uint32_t>::digits;
    random_seed = random_seed * kRandomMultiplier + kRandomIncrement;
    // For 2 bits the shift is 30, which leaves 0 to 3. A count of 0 is answered apart, because
    // shifting a 32-bit value by 32 is undefined.
    return count == 0 ? 0 : random_seed >> (kSeedBits - std::min(count, kSeedBits));
}

/// False when the queue is full and the note is lost.
bool Engine::QueueStolenNote(midi_key_info_t& key, const Event& noteOn, int layer) {
    const EventIterator queued = stolen_note_queue.allocAppend();
    if (!queued) {
        Print("Voice stealing queue full!\n");
        return false;
    }
    *queued = noteOn;
    // `LaunchStolenNote` reads the layer back, since each waiting layer has its own entry in the
    // queue.
    queued->layer = static_cast<std::uint8_t>(layer);
    queued->release_trigger = false;  // Such voices do not steal.
    // One for each queued entry; `LaunchStolenNote` takes one off for each it handles, and at 0
    // forgets the kill and the release kept for them.
    ++key.thefts_queued;
    return true;
}

}  // namespace Varnox::gig

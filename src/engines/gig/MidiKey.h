#pragma once

#include <cstdint>
#include <optional>

#include "common/Pool.h"
#include "engines/common/Event.h"
#include "engines/gig/Voice.h"

namespace Varnox::gig {

/// One key of an engine channel. It belongs to the audio thread. Its two lists draw from the
/// engine's pools and exist while the channel is connected. Its size, a multiple of 256 bytes, lets
/// the render find a key by a shift.
struct alignas(256) midi_key_info_t {
    std::optional<RTList<Voice>> voices;  ///< Oldest first.
    std::optional<RTList<Event>> events;  ///< Of the current fragment.

    bool pressed = false;

    /// From the key's first voice to the end of the cycle that freed its last one. An active key
    /// stands in the channel's `active_keys`, at `active_entry`.
    bool active = false;
    RTList<unsigned>::Iterator active_entry;

    bool release_trigger_pending = false;     ///< The note-off is to launch voices of its own.
    int thefts_queued = 0;                    ///< Layers that wait for a stolen voice to fade out.
    std::optional<Event> queued_layers_kill;  ///< The last that reached them in this fragment.
    /// The release that reached them in an earlier fragment while they waited.
    std::optional<Event> queued_layers_release;

    std::uint8_t round_robin = 0;
    std::uint8_t velocity = 0;       ///< Of the last note-on.
    std::uint32_t note_on_time = 0;  ///< On the engine's `frame_time`.

    /// Whether some voice will read `events` in this fragment.
    bool IsSounding() const { return active || thefts_queued > 0; }

    /// Cuts the note off, but not the sounds of its release. Returns how many voices that were.
    int KillNoteVoices(Event& event) {
        int killed = 0;
        for (Voice& voice : voices->items()) {
            if (voice.voice_type == Voice::voice_type_release_trigger) continue;
            voice.Kill(event);
            ++killed;
        }
        return killed;
    }

    /// The layers that wait for a stolen voice have none yet to kill. They meet the kill as they
    /// start.
    void KillQueuedLayers(const Event& event) {
        if (thefts_queued > 0) queued_layers_kill = event;
    }
};

}  // namespace Varnox::gig

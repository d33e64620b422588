// The choice of the voice that has to make room when the pool has run out.

#include "common/Console.h"
#include "engines/gig/Engine.h"
#include "engines/gig/EngineChannel.h"
#include "engines/gig/EventLists.h"

namespace Varnox::gig {
namespace {

RTList<Voice>::Iterator FirstStealable(RTList<Voice>::Iterator voice) {
    while (voice && !voice->IsStealable()) ++voice;
    return voice;
}

template <class Iterator>
Iterator After(Iterator position) {
    return ++position;
}

}  // namespace

/// Takes from the note's own key, else from its channel, else from the other channels. The victim
/// fades out within the fragment, and is free when `RenderStolenVoices` asks for it.
int Engine::StealVoice(EngineChannel& channel, Event& noteOn) {
    if (voice_budget <= 0) {
        Print("Max. voice thefts per audio fragment reached (you may raise CONFIG_MAX_VOICES).\n");
        return -1;
    }
    if (event_pool.poolIsEmpty()) {
        ReportEventPoolEmpty();
        return -1;
    }

    VoiceIterator victim = FirstStealable(channel.keys[noteOn.key].voices->first());
    if (!victim) victim = NextVictim(channel, last_stolen);
    if (!victim) victim = NextVictimOfAnyChannel(channel);
    if (!victim) return -1;

    victim->Kill(noteOn);
    --voice_budget;
    return 0;
}

/// The channel's oldest stealable voice behind the bookmark, which moves on to it.
Engine::VoiceIterator Engine::NextVictim(EngineChannel& channel, TheftBookmark& bookmark) {
    if (bookmark.voice) {
        if (const auto voice = FirstStealable(After(bookmark.voice))) return bookmark.voice = voice;
    }
    for (auto key = bookmark.key ? After(bookmark.key) : channel.active_keys.first(); key; ++key) {
        if (const auto voice = FirstStealable(channel.keys[*key].voices->first())) {
            bookmark = {key, voice};
            return voice;
        }
    }
    return {};
}

Engine::VoiceIterator Engine::NextVictimOfAnyChannel(const EngineChannel& requester) {
    const std::size_t first =
        last_stolen_channel ? last_stolen_channel->engine_index : requester.engine_index + 1;

    // The round ends with the channel that it began with, for the voices before the bookmark.
    for (std::size_t step = 0; step <= channels.size(); ++step) {
        EngineChannel* channel = channels[(first + step) % channels.size()];
        if (const auto voice = NextVictim(*channel, last_stolen_global)) {
            last_stolen_channel = channel;
            return voice;
        }
        last_stolen_global = {};
    }
    return {};
}

void Engine::ClearTheftBookmarks() {
    last_stolen = {};
    last_stolen_global = {};
    last_stolen_channel = nullptr;
}

}  // namespace Varnox::gig

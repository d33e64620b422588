/*
 * Runs effects in series by mixing each one's output channels into the next one's inputs before
 * that one renders. Mixing adds to what is there, so a cycle calls ClearAllChannels(), then lets
 * sends write to the inputs, then calls RenderAudio(). Changes by position check it first, so a
 * bad position leaves the chain as it was.
 */
#include "effects/EffectChain.h"

#include <algorithm>

#include "common/Exception.h"
#include "common/global_private.h"
#include "drivers/AudioChannel.h"

namespace Varnox {
namespace {

void Feed(const Effect& from, const Effect& to, unsigned samples) {
    // Surplus channels on either side are left out: two outputs feeding one input pass on only
    // channel 0.
    const unsigned channels = std::min(from.OutputChannelCount(), to.InputChannelCount());
    for (unsigned i = 0; i < channels; ++i)
        from.OutputChannel(i)->MixTo(to.InputChannel(i), samples);
}

void Bypass(const Effect& effect, unsigned samples) {
    const unsigned channels = std::min(effect.InputChannelCount(), effect.OutputChannelCount());
    for (unsigned i = 0; i < channels; ++i) {
        effect.InputChannel(i)->MixTo(effect.OutputChannel(i), samples);
    }
}

}  // namespace

void EffectChain::AppendEffect(Effect* effect) {
    effect->InitEffect(device);
    entries.push_back({effect});
}

void EffectChain::InsertEffect(Effect* effect, int position) {
    // The position must already be occupied, so an empty chain refuses even 0.
    Require(position, "insert");
    effect->InitEffect(device);
    entries.insert(entries.begin() + position, {effect});
}

void EffectChain::RemoveEffect(int position) {
    Require(position, "remove");
    entries.erase(entries.begin() + position);
}

void EffectChain::SetEffectActive(int position, bool on) {
    Require(position, "change active state of");
    entries[position].active = on;
}

void EffectChain::Require(int position, const char* action) const {
    if (Has(position)) return;
    throw Exception(String("Cannot ") + action + " effect at chain position " + ToString(position) +
                    ", index out of bounds.");
}

void EffectChain::ClearAllChannels() {
    for (const Entry& entry : entries) {
        const Effect& effect = *entry.effect;
        for (unsigned i = 0; i < effect.InputChannelCount(); ++i) effect.InputChannel(i)->Clear();
        for (unsigned i = 0; i < effect.OutputChannelCount(); ++i) effect.OutputChannel(i)->Clear();
    }
}

void EffectChain::RenderAudio(unsigned samples) {
    const Effect* previous = nullptr;
    for (const auto& [effect, active] : entries) {
        // The first effect has no predecessor and works on what was sent to it.
        if (previous) Feed(*previous, *effect, samples);
        if (active) {
            effect->RenderAudio(samples);
        } else {
            // The outputs must be filled even here, because the next Feed() reads them whether
            // this effect is active or not.
            Bypass(*effect, samples);
        }
        previous = effect;
    }
}

}  // namespace Varnox

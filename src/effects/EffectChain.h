#pragma once

#include <vector>

#include "effects/Effect.h"

namespace Varnox {

/// Effects in series on one audio output device. The chain borrows its effects: whoever made one
/// takes it out before deleting it. There is no lock, so change a chain only while its device
/// does not render.
class EffectChain {
public:
    explicit EffectChain(AudioOutputDevice* device) : device(device) {}

    /// An effect whose InitEffect() throws is not added.
    void AppendEffect(Effect* effect);
    /// Inserts before an existing effect; only AppendEffect() adds at the end.
    void InsertEffect(Effect* effect, int position);
    void RemoveEffect(int position);

    /// An inactive effect passes its input through unchanged.
    void SetEffectActive(int position, bool on);
    bool IsEffectActive(int position) const { return Has(position) && entries[position].active; }

    int EffectCount() const { return static_cast<int>(entries.size()); }
    /// Null for a position that is not in the chain.
    Effect* GetEffect(int position) const {
        return Has(position) ? entries[position].effect : nullptr;
    }

    /// Audio thread, before anything is sent to an effect: sends and the chain only ever add.
    void ClearAllChannels();
    /// Audio thread. Leaves the result in the last effect's output channels.
    void RenderAudio(unsigned samples);

private:
    struct Entry {
        Effect* effect;
        bool active = true;
    };

    bool Has(int position) const { return position >= 0 && position < EffectCount(); }
    void Require(int position, const char* action) const;

    std::vector<Entry> entries;
    AudioOutputDevice* device;
};

}  // namespace Varnox

#pragma once

#include <memory>
#include <set>

#include "common/global.h"
#include "engines/EngineChannel.h"

namespace Varnox {

/// Makes engine channels of the registered types (see EngineType), knows which ones are in use,
/// and keeps a destroyed one alive until the background load into it has ended.
/// Any thread may call; no lock of the factory is held while a channel is made or deleted.
class EngineChannelFactory {
public:
    EngineChannelFactory() = delete;

    /// Throws "Unknown engine type". The channel is the caller's until Destroy().
    static EngineChannel* Create(const String& type);

    /// Drops the channel's queued loads and deletes it, now or at the end of its running load.
    /// Take it off its MIDI port first, or a program change could queue another load.
    static void Destroy(EngineChannel* channel);

    /// The loader brackets each load with `false` and `true`. The second call deletes a channel
    /// that was destroyed in between.
    static void SetDeleteEnabled(const EngineChannel* channel, bool enabled);

    /// A snapshot. Its channels stay alive for as long as the caller holds the control lock.
    static std::set<EngineChannel*> EngineChannelInstances();

    struct Destroyer {
        void operator()(EngineChannel* channel) const { Destroy(channel); }
    };
};

/// Owns what EngineChannelFactory::Create() returned.
using EngineChannelPtr = std::unique_ptr<EngineChannel, EngineChannelFactory::Destroyer>;

}  // namespace Varnox

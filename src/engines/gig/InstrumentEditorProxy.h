#pragma once

#include <set>

#include "common/ResourceManager.h"

namespace gig {
class Instrument;
}

namespace Varnox {
class InstrumentEditor;
}

namespace Varnox::gig {

class EngineChannel;

/// Holds an instrument on behalf of an editor. Such an instrument is never reloaded, so there is
/// nothing for it to hear.
struct InstrumentEditorProxy final : ResourceConsumer<::gig::Instrument> {
    void ResourceToBeUpdated(::gig::Instrument*, void*&) override {}
    void ResourceUpdated(::gig::Instrument*, ::gig::Instrument*, void*) override {}
    void OnResourceProgress(float) override {}

    ::gig::Instrument* Instrument = nullptr;
    InstrumentEditor* Editor = nullptr;
    /// Those that the editor's keyboard is connected to, whatever they play by now.
    std::set<EngineChannel*> channels;
};

}  // namespace Varnox::gig
